#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "pixels.h"

// Decoding of image files straight into the pixel layout that textures are filled from, reduced
// and cut to what is shown, row by row: no decoder holds the whole file or a full-size picture.
// Every call stands alone, so that decoders can run on several worker threads at once.

enum class ImageFormat { unknown, jpeg, png };

struct ImageInfo {
  int width = 0, height = 0;
  ImageFormat format = ImageFormat::unknown;
  // Every pixel has full alpha (a JPEG; a PNG without an alpha channel or a transparent colour).
  bool opaque = false;
};

enum class DecodeStatus {
  ok,
  no_file,    // missing, unreadable, or not a regular file
  not_image,  // not a format that a decoder here knows
  damaged,    // corrupt or truncated data
  too_large,  // refused by the plan or over what the decoder can hold
  cancelled,
};

const char* describe(DecodeStatus s);

// What to decode: the image reduced by `reduction` (a power of two; the reduced size is the full
// size divided by it, rounded up), and of that the rectangle at (x, y) of w x h reduced pixels,
// or all of it when w or h is 0.
struct DecodeRequest {
  int reduction = 1;
  int x = 0, y = 0, w = 0, h = 0;
  // Checked while decoding; a set flag ends the decode with `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
};

// Chooses what to decode once the header has told the image's size. Any status but `ok` ends the
// decode with that status before a pixel is decoded or a row buffer allocated.
using DecodePlan = std::function<DecodeStatus(const ImageInfo&, DecodeRequest&)>;

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // Reads the header, asks the plan, and hands the requested rectangle to the sink, top row
  // first. `info` is filled as soon as the header is read, also when the decode then fails; a
  // failure may come after some rows, which the caller then drops.
  virtual DecodeStatus decode(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                              ImageInfo& info) = 0;
};

// The largest image, in pixels, that the app decodes at all (a 16384 x 16384 scan); a header
// that declares more is refused before anything is allocated for it.
constexpr long long image_pixel_budget = 16384LL * 16384;

// The reduced size of `full` pixels: divided by `reduction`, rounded up.
inline int reduced_size(int full, int reduction) { return (full + reduction - 1) / reduction; }

// Checks a request against the image and fills in the whole-image rectangle; false when it asks
// for anything outside the reduced image or for a reduction that is not a power of two.
bool settle_request(const ImageInfo& info, DecodeRequest& request);

// The decoder for every format here: looks at the file's first bytes and hands it to the decoder
// of its format.
std::unique_ptr<ImageDecoder> make_image_decoder();
// JPEG on libjpeg-turbo (platform/turbojpeg/) and PNG on libpng (platform/png/).
std::unique_ptr<ImageDecoder> make_jpeg_decoder();
std::unique_ptr<ImageDecoder> make_png_decoder();
