// Photo-like PNG fixtures, written with libpng's simplified writer.
#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "../pack_fixture.h"

// Makes the pixels for both PNG and JPEG fixtures, row by row with the channels of a pixel side by
// side. The same arguments give the same bytes on each run, so image sizes and test results do not
// vary.
std::vector<unsigned char> photo_pixels(int width, int height, int seed, int channels) {
  std::vector<unsigned char> px(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // These three steps are a xorshift generator. It needs a state other than zero, since zero
        // would stay zero for ever.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // For seeds of zero or more the remainder lies in 0 to 199. With the base of 30 and noise
        // of 0 to 15, a channel runs from 30 to at most 244, so it fits a byte without wrapping.
        int shade = (x * (60 + 40 * c) / (width + 1) + y * (90 - 20 * c) / (height + 1) +
                     seed * 37 + ((x / 17 + y / 23) % 2) * 40) %
                    200;
        px[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<unsigned char>(30 + shade + static_cast<int>(noise % 16));
      }
  return px;
}

std::string make_png(int width, int height, int seed) {
  std::vector<unsigned char> rgb = photo_pixels(width, height, seed, 3);
  // libpng requires the structure to be zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size that the second call needs.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  // The second call sets size to the bytes it really wrote, so the string is trimmed to that.
  bytes.resize(size);
  return bytes;
}
