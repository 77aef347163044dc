#pragma once
#include "../platform/input.h"

// Tells a tap with two or three fingers from everything else a hand does on the screen: every
// finger comes down and goes up again within a short time, none moving far, with two or three of
// them down at one moment. A single finger, a held or moving hand, is no tap.
class MultiFingerTap {
 public:
  // Frames from the first finger down to the last one up, and how far a finger may move.
  MultiFingerTap(int max_frames, double slop) : max_frames_(max_frames), slop_(slop) {}

  // Follows one frame's input. Returns the number of fingers of a tap that ended on this frame
  // (2 or 3), otherwise 0. A touch ends on the frame on which its last finger is up.
  int step(const InputState& in);
  // More than one finger has been down since the hand came to the screen: what the fingers do
  // belongs to the gesture, not to a stroke.
  bool multi() const { return most_ >= 2; }

 private:
  int max_frames_;
  double slop_;
  bool touching_ = false;
  int frames_ = 0;
  int most_ = 0;
  bool spoilt_ = false;
  float start_x_[InputState::finger_count] = {};
  float start_y_[InputState::finger_count] = {};
};
