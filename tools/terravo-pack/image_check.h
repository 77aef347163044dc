#pragma once
#include <string>

// Whether a map image would show in the app: a JPEG or PNG (told apart by content, as the app's
// loader does) that decodes to its last pixel and is no larger than the largest texture.
inline constexpr int max_texture_side = 16384;

struct ImageCheck {
  enum class Status { sound, not_an_image, damaged, too_large };
  Status status = Status::not_an_image;
  int width = 0;
  int height = 0;
  std::string detail;  // why it does not decode, in the decoder's words
  std::string describe(int max_side) const;
};

ImageCheck check_image(const std::string& bytes, int max_side);

// One decoder each; the image's size is read first and the pixels only when it fits.
ImageCheck check_jpeg(const std::string& bytes, int max_side);
ImageCheck check_png(const std::string& bytes, int max_side);
