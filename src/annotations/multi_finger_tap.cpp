#include "multi_finger_tap.h"

#include <algorithm>
#include <cmath>

int MultiFingerTap::step(const InputState& in) {
  int held = 0, fresh = 0;
  for (const Pointer& f : in.finger) {
    if (f.pressed)
      ++fresh;
    else if (f.down)
      ++held;
  }
  int tap = 0;
  // No finger is left from the touch being followed: it is over, even when a new one starts on
  // this same frame.
  if (touching_ && held == 0) {
    touching_ = false;
    tap = !spoilt_ && most_ >= 2 ? most_ : 0;
    most_ = 0;
  }
  if (!touching_) {
    if (fresh == 0) return tap;
    touching_ = true;
    frames_ = 0;
    most_ = 0;
    spoilt_ = false;
  }
  for (int i = 0; i < InputState::finger_count; ++i) {
    const Pointer& f = in.finger[i];
    if (f.pressed) {
      start_x_[i] = f.x;
      start_y_[i] = f.y;
    } else if (f.down && std::hypot(f.x - start_x_[i], f.y - start_y_[i]) > slop_) {
      spoilt_ = true;
    }
  }
  most_ = std::max(most_, held + fresh);
  if (++frames_ > max_frames_) spoilt_ = true;
  return tap;
}
