#include "map_bar_icon.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "map_title_bar.h"

double bar_icon_size() { return std::max(1.0, std::round(app().screen.banner_height / 2)); }

double bar_icon_y() { return app().screen.status_bar_h + app().screen.banner_height / 2; }

void BarIcon::create() {
  depth = depth::map_buttons;
  width = height = bar_icon_size();
  image_ = app().icon(icon_, static_cast<int>(width), static_cast<int>(height));
  y = bar_icon_y();
}

void BarIcon::follow_bar() {
  auto* bar = app().world.find<MapTitleBar>();
  if (!bar) return;
  double anchor = edge_ == Edge::left ? 0 : app().screen.w;
  x = bar->page_offset + anchor + (edge_ == Edge::left ? 1 : -1) * widths_ * width;
  y = bar_icon_y();
}

namespace {

// The places of the bar's icons, in icon widths from their edge: the back and Do-Not-Call icons
// on the left, painting and notes on the right.
constexpr double left_slots[] = {1.6, 2.8};
constexpr double right_slots[] = {1, 2.8};

}  // namespace

LayoutRect BarIcon::touch_area() const {
  const App& a = app();
  const double* slots = edge_ == Edge::left ? left_slots : right_slots;
  double least = min_touch();
  // The outer icon's column runs from the edge to halfway to the inner one; the inner one's
  // from there on, at least a finger wide and past its own drawing.
  double outer_end = std::max((slots[0] + slots[1]) / 2 * width, least);
  double from = 0, to = outer_end;
  if (widths_ != slots[0]) {
    from = outer_end;
    to = from + std::max(least, slots[1] * width + width / 2 - from);
  }
  double h = std::max(a.screen.banner_height, least);
  double top = std::max(0.0, y - h / 2);
  double offset = x - (edge_ == Edge::left ? widths_ * width : a.screen.w - widths_ * width);
  if (edge_ == Edge::left) return {offset + from, top, to - from, h};
  return {offset + a.screen.w - to, top, to - from, h};
}

bool BarIcon::touched(double px, double py) const {
  LayoutRect t = touch_area();
  return px >= t.x && px <= t.right() && py >= t.y && py <= t.bottom();
}

void BarIcon::report_layout(LayoutReport& report) const {
  report.add({icon_, LayoutKind::icon, "", LayoutRect::around(x, y, width, height), touch_area()});
}

void BarIcon::draw() {
  if (image_) app().r().draw_image(*image_, x, y, 1, 1, 0, col, 1);
}
