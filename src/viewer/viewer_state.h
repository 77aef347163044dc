#pragma once

// Which of the map screen's panels is open: painting, the notes, the Do-Not-Call list.
struct ViewerState {
  int painting_on = 0;
  int notes_open = 0;
  int do_not_call_shown = 0;
};
