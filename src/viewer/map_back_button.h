#pragma once
#include "map_bar_icon.h"

// The back icon in the map title bar: closes the map screen with the slide-away picture.
class map_backButton : public BarIcon {
 public:
  map_backButton() : BarIcon("back", Edge::left, 1.6) {}
  void update() override;
  void draw() override;
  void timer(int n) override;
  int can = 1;
};
