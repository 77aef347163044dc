#pragma once
#include "../viewer/map_bar_icon.h"

// The notes icon in the map title bar: a press opens the notes editor (closing the paint tool
// and the Do-Not-Call panel), a press while it is open fades it out.
class NotesButton : public BarIcon {
 public:
  NotesButton() : BarIcon("notes", Edge::right, 2.8) {}
  void update() override;
  void destroyed() override;

  // 1: closed, a press opens the editor; -1: the editor is fading in, presses are ignored;
  // 0: open, a press closes it.
  int can = 1;

 private:
  void open_notes();
};
