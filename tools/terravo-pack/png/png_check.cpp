// PNG checks with libpng's simplified reader, which reports errors through its return values
// instead of jumping out of our frames: the header for the size, then every row, in grey to keep
// the buffer to one byte a pixel.
#include <png.h>

#include <memory>
#include <vector>

#include "image_check.h"

namespace {
struct PngImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};

ImageCheck damaged(const png_image& image, int width, int height) {
  return {ImageCheck::Status::damaged, width, height, image.message};
}
}  // namespace

ImageCheck check_png(const std::string& bytes, int max_side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, PngImageFree> owner(&image);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return damaged(image, 0, 0);
  int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  if (image.width > static_cast<png_uint_32>(max_side) ||
      image.height > static_cast<png_uint_32>(max_side))
    return {ImageCheck::Status::too_large, width, height, ""};
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return damaged(image, width, height);
  return {ImageCheck::Status::sound, width, height, ""};
}
