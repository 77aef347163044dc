#pragma once

struct ViewerState {
  // Which of the map screen's panels is open: painting, the notes, the Do-Not-Call list.
  int painting_on = 0;
  int notes_open = 0;
  int do_not_call_shown = 0;
  // Whether a swipe brings in the next map.
  int can_swipe_maps = 1;
};
