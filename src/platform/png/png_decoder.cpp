// PNG decoding on libpng, row by row: rows come out as BGRA (the texture's layout), reduced by
// averaging blocks and cut to the requested region as they are read, so that memory holds a row,
// not the image; the decode stops after the region's last row.
//
// [x] every bit depth and colour type (palette, grey, tRNS, 16-bit) as 8-bit BGRA
// [x] a size read from the header first: the plan refuses before any row is decoded
// [x] interlaced files, up to 16 megapixels (they need the whole image in memory)
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../decode_run.h"

namespace {

// An interlaced PNG is decoded whole before its rows can be used.
constexpr std::size_t max_interlaced_pixels = 16u << 20;
// What one ancillary chunk (text, ICC profile) may allocate.
constexpr png_alloc_size_t max_chunk_bytes = 8u << 20;

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings (an odd ICC profile, a CRC in an ancillary chunk) leave the pixels intact.
void on_warning(png_structp, png_const_charp) {}

// Everything a decode touches, in the caller's frame, outside the function that libpng may jump
// out of.
struct PngRun : DecodeRun {
  png_structp png = nullptr;
  png_infop png_info = nullptr;
  std::vector<png_byte> line;
  std::vector<png_byte> whole;  // interlaced files only
  std::vector<png_bytep> whole_rows;
};

void set_bgra_transforms(png_structp png, png_infop info) {
  int colour = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

// Holds no object with a destructor: libpng leaves it by longjmp on any error.
void run_decode(PngRun& run) {
  if (setjmp(png_jmpbuf(run.png))) {
    if (run.status != DecodeStatus::cancelled && run.status != DecodeStatus::too_large)
      run.status = DecodeStatus::damaged;
    return;
  }
  png_structp png = run.png;
  png_init_io(png, run.fp);
  png_set_chunk_malloc_max(png, max_chunk_bytes);
  png_read_info(png, run.png_info);
  int w = static_cast<int>(png_get_image_width(png, run.png_info));
  int h = static_cast<int>(png_get_image_height(png, run.png_info));
  int colour = png_get_color_type(png, run.png_info);
  bool opaque =
      !(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, run.png_info, PNG_INFO_tRNS);
  if (!run.plan_decode(ImageInfo{w, h, ImageFormat::png, opaque})) return;
  const DecodeRequest& r = run.request;
  bool interlaced = png_get_interlace_type(png, run.png_info) != PNG_INTERLACE_NONE;
  if (interlaced && static_cast<std::size_t>(w) * h > max_interlaced_pixels) {
    run.status = DecodeStatus::too_large;
    return;
  }
  set_bgra_transforms(png, run.png_info);
  if (interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, run.png_info);
  if (png_get_rowbytes(png, run.png_info) != static_cast<std::size_t>(w) * 4) return;

  // The region in full-size pixels.
  int x0 = r.x * r.reduction, y0 = r.y * r.reduction;
  int x1 = std::min(w, (r.x + r.w) * r.reduction), y1 = std::min(h, (r.y + r.h) * r.reduction);
  RowSink* target = run.row_target(r.reduction);
  if (interlaced) {
    run.whole.resize(static_cast<std::size_t>(w) * h * 4);
    run.whole_rows.resize(h);
    for (int y = 0; y < h; ++y) run.whole_rows[y] = &run.whole[static_cast<std::size_t>(y) * w * 4];
    png_read_image(png, run.whole_rows.data());
    target->begin(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y) target->row(y - y0, run.whole_rows[y] + x0 * 4);
    run.status = DecodeStatus::ok;
    return;
  }
  run.line.resize(static_cast<std::size_t>(w) * 4);
  target->begin(x1 - x0, y1 - y0);
  for (int y = 0; y < y1; ++y) {
    if (run.cancelled()) {
      run.status = DecodeStatus::cancelled;
      return;
    }
    png_read_row(png, run.line.data(), nullptr);
    if (y >= y0) target->row(y - y0, run.line.data() + x0 * 4);
  }
  run.status = DecodeStatus::ok;
}

class PngDecoder : public ImageDecoder {
 public:
  DecodeStatus decode(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                      ImageInfo& info) override {
    return decode_file<PngRun>(fs_path, plan, sink, info, [](PngRun& run) {
      run.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
      if (!run.png) {
        run.status = DecodeStatus::too_large;
        return;
      }
      run.png_info = png_create_info_struct(run.png);
      if (!run.png_info)
        run.status = DecodeStatus::too_large;
      else
        run_decode(run);
      png_destroy_read_struct(&run.png, run.png_info ? &run.png_info : nullptr, nullptr);
    });
  }
};

}  // namespace

std::unique_ptr<ImageDecoder> make_png_decoder() { return std::make_unique<PngDecoder>(); }
