/*
 * Stretches one rectangle of a pixel buffer to a new size with SDL's linear software filter,
 * writing straight into the buffer that is returned.
 */
#include <SDL.h>

#include "../pixel_scaling.h"
#include "sdl_handles.h"

Pixels scale_linear(const Pixels& src, int x, int y, int w, int h, int out_width, int out_height) {
  if (!src || w <= 0 || h <= 0 || out_width <= 0 || out_height <= 0 || x < 0 || y < 0 ||
      x + w > src.width() || y + h > src.height())
    return Pixels();
  // Holds the memory that `to` writes into: a surface made from existing pixels never frees them,
  // so the view must not outlive this buffer.
  Pixels out(out_width, out_height);
  // Views of the two buffers: SDL's own stretch, without copies.
  SurfacePtr from(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(src.data()), src.width(), src.height(), 32,
      static_cast<int>(src.stride()), SDL_PIXELFORMAT_ARGB8888));
  SurfacePtr to(SDL_CreateRGBSurfaceWithFormatFrom(out.row(0), out_width, out_height, 32,
                                                   static_cast<int>(out.stride()),
                                                   SDL_PIXELFORMAT_ARGB8888));
  if (!from || !to) return Pixels();
  SDL_Rect s{x, y, w, h}, d{0, 0, out_width, out_height};
  if (SDL_SoftStretchLinear(from.get(), &s, to.get(), &d) != 0) return Pixels();
  return out;
}
