#pragma once
#include "pixels.h"

// Enlarges (or shrinks) the `w` x `h` rectangle at (`x`, `y`) of `src` to `out_width` x
// `out_height` pixels with linear interpolation, as the renderer samples a linear texture: the
// rectangle's edges go to the output's edges. Thread-safe: for decode workers, which make a
// picture at the size it is drawn so that a frame only copies it. An empty result when the sizes
// are not usable.
Pixels scale_linear(const Pixels& src, int x, int y, int w, int h, int out_width, int out_height);
