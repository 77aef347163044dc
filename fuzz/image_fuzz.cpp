// Map images as the map screen decodes them: any bytes as a map file (and as its drawing), the
// picture fitted to a phone's viewport with its halves, then a rectangle of the image at a
// power-of-two reduction as the tiles are cut from it. What must hold:
// - a file that starts like neither a JPEG nor a PNG is refused as no image; no decode of a file
//   that is there says it is missing, and none that nobody cancelled says it was cancelled;
// - a header that declares more pixels than the app decodes is refused as too large;
// - a decoded picture holds its levels: the fitted one, handed over once before the rest, no
//   larger than the image and than the viewport, each next one half of the one before, down to
//   the smallest; a refused one hands over none and holds none;
// - a decoded drawing has the size its header declares, within what a drawing may be;
// - a rectangle that is decoded reaches the sink exactly: its size announced first, then every
//   row once, top first, and nothing after a failure is announced as a success.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/image_decoder.h"
#include "viewer/map_picture.h"

namespace fs = std::filesystem;

namespace {

// A phone's viewport below the title bar, as the map screen fits maps into it.
constexpr FitBox viewport{1080, 1700};

// The file the decoders read, in a temporary folder of this run.
class ScratchFile {
 public:
  ScratchFile() {
    std::string tmpl = (fs::temp_directory_path() / "terravo-fuzz-image-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    folder_ = tmpl;
    path = (folder_ / "map.jpg").string();
  }
  ~ScratchFile() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string path;

 private:
  fs::path folder_;
};

// Checks the order and the widths of the rows it gets and keeps none of them.
class CheckingSink : public RowSink {
 public:
  void begin(int w, int h) override {
    FUZZ_CHECK(!begun);
    FUZZ_CHECK(w > 0 && h > 0);
    begun = true, width = w, height = h;
  }
  void row(int y, const std::uint8_t* bgra) override {
    FUZZ_CHECK(begun);
    FUZZ_CHECK(y == rows && y < height);
    FUZZ_CHECK(bgra != nullptr);
    // Every byte of the row is there to read (the sanitizer sees a short row).
    volatile std::uint8_t last = bgra[static_cast<std::size_t>(width) * 4 - 1];
    (void)last;
    ++rows;
  }
  bool begun = false;
  int width = 0, height = 0, rows = 0;
};

bool starts_like_an_image(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  return jpeg || (size >= 8 && std::equal(png, png + 8, data));
}

bool possible(DecodeStatus s) { return s != DecodeStatus::no_file && s != DecodeStatus::cancelled; }

// `fitted` is the level handed over before the rest, empty when none was.
void check_picture(const DecodedPicture& d, const std::vector<const Pixels*>& fitted,
                   bool image_like) {
  FUZZ_CHECK(possible(d.status));
  if (!image_like) FUZZ_CHECK(d.status == DecodeStatus::not_image);
  const long long pixels = static_cast<long long>(d.info.width) * d.info.height;
  if (pixels > image_pixel_budget) FUZZ_CHECK(d.status == DecodeStatus::too_large);
  if (d.status != DecodeStatus::ok) {
    FUZZ_CHECK(fitted.empty());
    FUZZ_CHECK(d.halves.empty());
    return;
  }
  FUZZ_CHECK(d.info.width > 0 && d.info.height > 0);
  FUZZ_CHECK(fitted.size() == 1);
  std::vector<const Pixels*> levels = fitted;
  for (const Pixels& h : d.halves) levels.push_back(&h);
  const Pixels& first = *levels.front();
  FUZZ_CHECK(first.width() >= 1 && first.width() <= d.info.width);
  FUZZ_CHECK(first.height() >= 1 && first.height() <= d.info.height);
  FUZZ_CHECK(first.width() <= viewport.width + 1 && first.height() <= viewport.height + 1);
  for (std::size_t k = 1; k < levels.size(); ++k) {
    FUZZ_CHECK(levels[k]->width() == (levels[k - 1]->width() + 1) / 2);
    FUZZ_CHECK(levels[k]->height() == (levels[k - 1]->height() + 1) / 2);
  }
  FUZZ_CHECK(std::max(levels.back()->width(), levels.back()->height()) <= 16 || levels.size() == 1);
}

void check_drawing(const DecodedPicture& d, bool image_like) {
  FUZZ_CHECK(possible(d.drawing_status));
  if (!image_like) FUZZ_CHECK(d.drawing_status == DecodeStatus::not_image);
  if (d.drawing_status != DecodeStatus::ok) {
    FUZZ_CHECK(!d.drawing);
    return;
  }
  FUZZ_CHECK(d.drawing.width() == d.drawing_info.width);
  FUZZ_CHECK(d.drawing.height() == d.drawing_info.height);
  FUZZ_CHECK(static_cast<long long>(d.drawing.width()) * d.drawing.height() <= 4096LL * 4096);
}

// A rectangle of the image at a reduction that the input's last byte chooses: the middle half
// across and a third down, as a band of tiles.
void check_region(ImageDecoder& decoder, const std::string& path, const ImageInfo& known,
                  std::uint8_t choice) {
  const int reduction = 1 << (choice % 6);
  DecodeRequest asked;
  CheckingSink sink;
  auto plan = [&](const ImageInfo& info, DecodeRequest& r) {
    if (info.width != known.width || info.height != known.height) return DecodeStatus::damaged;
    int rw = reduced_size(info.width, reduction), rh = reduced_size(info.height, reduction);
    r.reduction = reduction;
    r.x = rw / 4, r.y = rh / 3;
    r.w = std::max(1, rw / 2), r.h = std::max(1, rh / 3);
    asked = r;
    return DecodeStatus::ok;
  };
  ImageInfo info;
  DecodeStatus s = decoder.decode(path, plan, sink, info);
  FUZZ_CHECK(possible(s));
  FUZZ_CHECK(info.width == known.width && info.height == known.height);
  if (s != DecodeStatus::ok) return;
  FUZZ_CHECK(sink.begun);
  FUZZ_CHECK(sink.width == asked.w && sink.height == asked.h);
  FUZZ_CHECK(sink.rows == asked.h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFile file;
  static std::unique_ptr<ImageDecoder> decoder = make_image_decoder();
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  const bool image_like = starts_like_an_image(data, size);
  std::atomic<bool> cancelled{false};
  std::shared_ptr<const Pixels> fitted_level;
  int handed = 0;
  FittedLevel fitted = [&](const ImageInfo&, std::shared_ptr<const Pixels> level) {
    ++handed;
    fitted_level = std::move(level);
  };
  DecodedPicture d =
      decode_map_picture(*decoder, file.path, file.path, viewport, cancelled, fitted);
  FUZZ_CHECK(handed <= 1);
  std::vector<const Pixels*> first;
  if (fitted_level) first.push_back(fitted_level.get());
  check_picture(d, first, image_like);
  if (d.status == DecodeStatus::ok) check_drawing(d, image_like);
  // A header that was read is enough for a region: the damage may lie outside it.
  const long long pixels = static_cast<long long>(d.info.width) * d.info.height;
  if (pixels > 0 && pixels <= image_pixel_budget)
    check_region(*decoder, file.path, d.info, data[size - 1]);
  return 0;
}
