#pragma once
#include "map_bar_icon.h"

// The back icon in the map title bar: closes the map screen with the slide-away picture.
class MapBackButton : public BarIcon {
 public:
  MapBackButton() : BarIcon("back", Edge::left, 1.6) {}
  void update() override;
  void draw() override;
  void timer(int n) override;
  // Timer: close the map screen on the frame after the press.
  static constexpr int close_timer = 0;
  int can = 1;
};
