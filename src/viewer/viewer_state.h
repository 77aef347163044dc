#pragma once
#include "../platform/renderer.h"

// The map screen's state: which of its panels is open, and the pictures it shows (the open map,
// the neighbours a swipe brings in, and their drawings).
struct ViewerState {
  int painting_on = 0;
  int notes_open = 0;
  int do_not_call_shown = 0;
};
