// JPEG checks with TurboJPEG: the header for the size, then a decode of every block. The decode
// runs at one eighth of the size, which still reads all of the compressed data (so truncation
// and corruption show) while needing a sixty-fourth of the memory.
#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "image_check.h"

namespace {
struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjFree>;

ImageCheck damaged(tjhandle h) {
  ImageCheck c;
  c.status = ImageCheck::Status::damaged;
  c.detail = tjGetErrorStr2(h);
  return c;
}
}  // namespace

ImageCheck check_jpeg(const std::string& bytes, int max_side) {
  TjHandle handle(tjInitDecompress());
  if (!handle) return {ImageCheck::Status::damaged, 0, 0, "the JPEG decoder did not start"};
  tjhandle h = handle.get();
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(h, data, size, &width, &height, &subsampling, &colourspace) != 0)
    return damaged(h);
  if (width > max_side || height > max_side)
    return {ImageCheck::Status::too_large, width, height, ""};
  int n = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&n);
  tjscalingfactor eighth{1, 8};
  for (int i = 0; i < n; ++i)
    if (factors[i].num == 1 && factors[i].denom == 8) eighth = factors[i];
  int w = TJSCALED(width, eighth), hgt = TJSCALED(height, eighth);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * hgt);
  // Warnings (such as a premature end of the data) count: the app would show a part-grey map.
  if (tjDecompress2(h, data, size, pixels.data(), w, 0, hgt, TJPF_GRAY, 0) != 0) {
    ImageCheck c = damaged(h);
    c.width = width;
    c.height = height;
    return c;
  }
  return {ImageCheck::Status::sound, width, height, ""};
}
