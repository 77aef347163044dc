#include "window_scale.h"

#include <algorithm>
#include <cmath>

double window_scale(int room_w, int room_h, int logical_w, int logical_h, double requested) {
  if (requested > 0) return std::clamp(requested, min_window_scale, max_window_scale);
  if (room_w <= 0 || room_h <= 0 || logical_w <= 0 || logical_h <= 0) return 1;
  double fit =
      std::min(static_cast<double>(room_w) / logical_w, static_cast<double>(room_h) / logical_h);
  if (fit >= 1) return 1;
  // Steps of 1/20, counted in whole steps so that 0.5 and the like come out exact.
  double steps = std::floor(fit * 20 + 1e-9);
  return std::max(min_window_scale, steps / 20);
}
