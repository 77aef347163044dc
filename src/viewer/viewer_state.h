#pragma once
#include "../platform/renderer.h"

// The map screen's state: which of its panels is open, and the pictures it shows (the open map,
// the neighbours a swipe brings in, and their drawings).
struct ViewerState {
  int painting_on = 0;
  int notes_open = 0;
  int do_not_call_shown = 0;
  ImageRef open_map_image;
  ImageRef left_map_image, right_map_image;
  int left_map_row = -1, right_map_row = -1;
  ImageRef left_drawing_image, right_drawing_image;
};
