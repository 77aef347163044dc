// Photo-like JPEG fixtures, compressed with TurboJPEG.
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "../pack_fixture.h"

namespace {
struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
}  // namespace

// Defined in png/fixture_png.cpp, so the two fixture sources must be linked together and this
// declaration must match.
std::vector<unsigned char> photo_pixels(int width, int height, int seed, int channels);

std::string make_jpeg(int width, int height, int seed) {
  std::unique_ptr<void, TjFree> h(tjInitCompress());
  std::vector<unsigned char> rgb = photo_pixels(width, height, seed, 3);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The null buffer lets TurboJPEG allocate the output itself. The pitch of 0 means that rows
  // follow each other without padding, as photo_pixels lays them out.
  if (tjCompress2(h.get(), rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 85,
                  0) != 0)
    throw std::runtime_error(tjGetErrorStr2(h.get()));
  std::string bytes(reinterpret_cast<char*>(out), size);
  // The buffer belongs to TurboJPEG's allocator, so it is freed with tjFree, after the copy.
  tjFree(out);
  return bytes;
}
