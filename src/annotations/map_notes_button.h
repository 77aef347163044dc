#pragma once
#include "../viewer/map_bar_icon.h"

// The notes icon in the map title bar. Opening the notes editor from it comes with the editor.
class map_notesButton : public BarIcon {
 public:
  map_notesButton() : BarIcon("notes", Edge::right, 2.8) {}
  int can = 1;
};
