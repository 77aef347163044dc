/*
 * Picks the JPEG or PNG decoder by an image's leading bytes, whatever the file is called, and puts
 * the resulting status into words for messages.
 */
#include "image_check.h"

namespace {
bool starts_with(const std::string& bytes, const char* magic, std::size_t n) {
  return bytes.size() >= n && bytes.compare(0, n, magic, n) == 0;
}
}  // namespace

ImageCheck check_image(const std::string& bytes, int max_side) {
  if (starts_with(bytes, "\xFF\xD8\xFF", 3)) return check_jpeg(bytes, max_side);
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n", 8)) return check_png(bytes, max_side);
  // A default ImageCheck already has the status not_an_image.
  return {};
}

std::string ImageCheck::describe(int max_side) const {
  switch (status) {
    case Status::sound: return "a sound image";
    case Status::not_an_image: return "not a JPEG or PNG image";
    case Status::damaged: return "the image does not decode: " + detail;
    case Status::too_large:
      return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; the app shows at most " + std::to_string(max_side) +
             " pixels a side (it would be shown scaled down)";
  }
  // Reached only if `status` holds a value outside the enum.
  return "";
}
