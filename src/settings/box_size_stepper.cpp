/*
 * Turns a press on either half of a two-part picture into a step of -1 or 1 for the settings.
 * create() sizes the pictures from the settings row height, and update() finds the pressed half,
 * makes its highlight opaque, arms the fade timer and reports the step. timer() then lowers the
 * highlights that draw_parts() paints. Drawing, touch areas and the layout report all take x and y
 * as the centre of the whole picture.
 */
#include "box_size_stepper.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/theme.h"
#include "settings_sheet.h"

namespace {
// The art is this much wider than high.
constexpr double art_ratio = 2.8;
}  // namespace

BoxSizeStepper::BoxSizeStepper(std::string action) : action_id(std::move(action)) {}

void BoxSizeStepper::create() {
  App& a = app();
  depth = depth::settings - 1;
  art_height = 0.65 * settings_row_height();
  art_width = std::round(art_height * art_ratio);
  // Starts below the screen, where draw_parts() skips it, until it is given its place.
  y = 1.5 * a.screen.h;
  int w = static_cast<int>(std::lround(art_width)), h = static_cast<int>(std::lround(art_height));
  int half = static_cast<int>(std::lround(art_width / 2));
  art_ = a.icon("stepper", w, h);
  left_pressed_ = a.icon("stepper_left_pressed", half, h);
  right_pressed_ = a.icon("stepper_right_pressed", half, h);
}

// Both halves meet at x and grow only outwards, so they cannot overlap. With art 100 by 36 and a
// minimum of 48, each area is 50 wide and 48 high.
LayoutRect BoxSizeStepper::half_touch(int half) const {
  double w = std::max(art_width / 2, min_touch()), h = std::max(art_height, min_touch());
  return {half < 0 ? x - w : x, y - h / 2, w, h};
}

int BoxSizeStepper::half_at(double px, double py) const {
  for (int half : {-1, 1}) {
    LayoutRect t = half_touch(half);
    // The left edge is included and the right one is not, so a press exactly on the centre line
    // belongs to the right half alone.
    if (px >= t.x && px < t.right() && py > t.y && py < t.bottom()) return half;
  }
  return 0;
}

void BoxSizeStepper::report_layout(LayoutReport& report) const {
  report.set_clip(settings_sheet_window());
  double half = art_width / 2;
  report.add({"stepper-left",
              LayoutKind::button,
              "",
              {x - half, y - art_height / 2, half, art_height},
              half_touch(-1)});
  report.add({"stepper-right",
              LayoutKind::button,
              "",
              {x, y - art_height / 2, half, art_height},
              half_touch(1)});
}

void BoxSizeStepper::update() {
  const Pointer& p = app().input.finger[0];
  if (!p.pressed || settings_input_blocked()) return;
  int half = half_at(p.x, p.y);
  if (half == 0) return;
  (half < 0 ? left_alpha : right_alpha) = 1;
  arm(fade_timer, fade_delay);
  settings_action(half, action_id);
}

void BoxSizeStepper::timer(int n) {
  if (n != fade_timer) return;
  // Rounding to tenths keeps errors from piling up, so the fade reaches exactly 0 after ten steps:
  // 1, 0.9, 0.8 and so on.
  left_alpha = std::max(0.0, std::round(left_alpha * 10 - 1) / 10);
  right_alpha = std::max(0.0, std::round(right_alpha * 10 - 1) / 10);
  if (left_alpha > 0 || right_alpha > 0) arm(fade_timer, 1);
}

void BoxSizeStepper::draw() {
  settings_draw_in_sheet_window([this] { draw_parts(); });
}

void BoxSizeStepper::draw_parts() {
  if (y > app().screen.h + art_height) return;
  Renderer& r = app().r();
  // A quarter of the width from the centre is the middle of a half, where its picture belongs.
  float fy = static_cast<float>(y), quarter = static_cast<float>(art_width / 4);
  if (left_pressed_ && left_alpha > 0)
    r.draw_image(*left_pressed_, static_cast<float>(x) - quarter, fy, 1, 1, 0,
                 theme::accent_pressed, static_cast<float>(left_alpha));
  if (right_pressed_ && right_alpha > 0)
    r.draw_image(*right_pressed_, static_cast<float>(x) + quarter, fy, 1, 1, 0,
                 theme::accent_pressed, static_cast<float>(right_alpha));
  if (art_) r.draw_image(*art_, static_cast<float>(x), fy, 1, 1, 0, theme::accent, 1);
}
