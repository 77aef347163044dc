#pragma once
#include <string>
#include <vector>

#include "events.h"
#include "keyboard_service.h"

// One touch pointer as the frame sees it.
struct Pointer {
  bool down = false;      // held this frame
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
  float x = 0, y = 0;
  // The touch belongs to an overlay (the drawn phone keyboard), which hides it from everything
  // else by clearing the flags above each frame; its release is still reported.
  bool taken = false;
};

struct KeyPress {
  std::string name;
  bool ctrl = false, shift = false;
};

// The input of one frame, built from the event queue at the start of the frame.
struct InputState {
  // Fingers 0 and 1 carry the gestures; finger 2 is there so that a three-finger tap can be told
  // from a two-finger one.
  static constexpr int finger_count = 3;
  Pointer finger[finger_count];
  int wheel = 0;
  bool right_pressed = false;
  std::vector<KeyPress> keys;  // desktop keys pressed this frame
  std::string typed;           // characters typed this frame
  bool back_pressed = false;   // the BACK key (key code 8)
  bool resumed = false;        // the app came back from the background this frame
  bool backgrounded = false;   // the app goes to the background this frame
  bool quit = false;

  // Clears the per-frame flags and applies every queued event, feeding the keyboard service
  // with typed text, backspace and return. `backspace_is_back` makes the
  // desktop Backspace key count as the BACK key.
  void begin_frame(EventQueue& q, KeyboardService& kb, bool backspace_is_back);
  bool key_pressed(const std::string& name) const;
};
