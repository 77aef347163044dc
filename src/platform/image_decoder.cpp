/*
 * Chooses a decoder by the file's first bytes, not by its name, and holds the request check and
 * status texts that decoding shares. The dispatcher opens the file only to peek at its signature,
 * then passes on the path rather than the open file.
 */
#include "image_decoder.h"

#include <algorithm>

#include "regular_file.h"

const char* describe(DecodeStatus s) {
  switch (s) {
    case DecodeStatus::ok: return "decoded";
    case DecodeStatus::no_file: return "no such file";
    case DecodeStatus::not_image: return "not a JPEG or PNG image";
    case DecodeStatus::damaged: return "damaged or truncated image data";
    case DecodeStatus::too_large: return "image too large";
    case DecodeStatus::cancelled: return "cancelled";
  }
  return "unknown";
}

bool settle_request(const ImageInfo& info, DecodeRequest& r) {
  // A power of two shares no bit with the number below it: 4 & 3 is 0, while 6 & 5 is 4 and is
  // refused.
  if (r.reduction < 1 || (r.reduction & (r.reduction - 1)) != 0) return false;
  int rw = reduced_size(info.width, r.reduction), rh = reduced_size(info.height, r.reduction);
  // An image 1001 wide at reduction 4 gives rw = 251. An empty width or height also discards the
  // requested x and y.
  if (r.w <= 0 || r.h <= 0) r.x = 0, r.y = 0, r.w = rw, r.h = rh;
  return r.x >= 0 && r.y >= 0 && r.x + r.w <= rw && r.y + r.h <= rh;
}

namespace {
class FormatDispatch : public ImageDecoder {
 public:
  DecodeStatus decode(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                      ImageInfo& info) override;

 private:
  std::unique_ptr<ImageDecoder> jpeg_ = make_jpeg_decoder(), png_ = make_png_decoder();
};
}  // namespace

std::unique_ptr<ImageDecoder> make_image_decoder() { return std::make_unique<FormatDispatch>(); }

DecodeStatus FormatDispatch::decode(const std::string& fs_path, const DecodePlan& plan,
                                    RowSink& sink, ImageInfo& info) {
  info = ImageInfo{};
  RegularFile f;
  if (DecodeStatus s = f.open(fs_path); s != DecodeStatus::ok) return s;
  unsigned char magic[8] = {};
  std::size_t n = f.peek(magic, sizeof magic);
  // The length checks keep a file shorter than the signature from matching.
  if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
    return jpeg_->decode(fs_path, plan, sink, info);
  const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n == 8 && std::equal(magic, magic + 8, png)) return png_->decode(fs_path, plan, sink, info);
  return DecodeStatus::not_image;
}
