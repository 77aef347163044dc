#pragma once
#include "../viewer/map_bar_icon.h"

// The Do-Not-Call icon in the map title bar, which will also own the list panel. The map view
// arms timer 2 when a swipe changes the map (the list of the new row is to be read) and timer 3
// when the swipe has ended (the list is to be measured again).
class map_DNCButton : public BarIcon {
 public:
  map_DNCButton() : BarIcon("dnc", Edge::left, 2.8) {}
  void timer(int n) override;
  // Timers: read the list of the row now shown; measure the list again.
  static constexpr int reload_timer = 2, measure_timer = 3;
  int list_reloads = 0;
  int list_measures = 0;
};
