#pragma once

// The screen's size and the heights and paddings every screen lays itself out by (start-up sets
// them from the screen).
struct ScreenMetrics {
  int w = 540, h = 960;
  double banner_height = 0;
  double status_bar_h = 0;
  double settings_icon_padding = 0;
};
