/*
 * Sizes, places and draws title bar icons: create loads the image at its final size, and
 * follow_bar then ties the position to the sliding bar.
 */
#include "map_bar_icon.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "map_slider.h"

double bar_icon_size() { return std::max(1.0, std::round(app().banner_height / 2)); }

double bar_icon_y() { return app().sbs + app().banner_height / 2; }

void BarIcon::create() {
  depth = depth::map_buttons;
  width = height = bar_icon_size();
  image_ = app().icon(icon_, static_cast<int>(width), static_cast<int>(height));
  y = bar_icon_y();
}

void BarIcon::follow_bar() {
  auto* bar = app().world.find<mapSlider>();
  if (!bar) return;
  double anchor = edge_ == Edge::left ? 0 : app().screen_w;
  // On a page 1000 wide at rest, size 40 and 1.6 widths give 64 at the left, 936 at the right.
  x = bar->X + anchor + (edge_ == Edge::left ? 1 : -1) * widths_ * width;
  y = bar_icon_y();
}

void BarIcon::draw() {
  if (image_) app().r().draw_image(*image_, x, y, 1, 1, 0, col, 1);
}
