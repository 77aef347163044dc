/*
 * Animates and draws an on/off switch and turns presses into settings actions. `create` sizes the
 * art from the row height and parks the switch; the touch area, the knob and the drawing then
 * follow wherever the panel puts `x` and `y`. A press flips `state`, starts both animations and
 * locks the switch until `unlock_timer` fires, so one slide ends before the next toggle.
 */
#include "settings_switch.h"

#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "settings_sheet.h"

namespace {
constexpr Colour track_grey = make_colour(215, 215, 215);
constexpr Colour overlay_green = make_colour(76, 217, 100);
// Proportions of the art: the track is this much wider than high, the knob this part of its
// height.
constexpr double track_ratio = 1.62, knob_ratio = 0.88;
}  // namespace

SettingsSwitch::SettingsSwitch(std::string action, int initial_state)
    : action_id(std::move(action)), state(initial_state) {}

void SettingsSwitch::create() {
  App& a = app();
  depth = depth::settings - 1;
  // With a row of 100 pixels the track is 65 high and round(105.3) = 105 wide, and the knob is
  // 57.2 across.
  art_height = 0.65 * settings_row_height();
  art_width = std::round(art_height * track_ratio);
  knob_size = art_height * knob_ratio;
  // Parked below the screen until the panel places it.
  y = 1.5 * a.screen.h;
  int w = static_cast<int>(std::lround(art_width)), h = static_cast<int>(std::lround(art_height));
  int k = static_cast<int>(std::lround(knob_size));
  track_ = a.icon("switch_track", w, h);
  knob_art_ = a.icon("switch_knob", k, k);
  // A switch that starts on shows so at once, without the animation.
  knob = state ? 1 : 0;
  overlay_alpha = state ? 1 : 0;
}

bool SettingsSwitch::moving() const {
  return app().world.animating(&knob) || app().world.animating(&overlay_alpha);
}

LayoutRect SettingsSwitch::touch_area() const {
  return LayoutRect::around(x, y, art_width, art_height).grown_to(min_touch(), min_touch());
}

bool SettingsSwitch::contains(double px, double py) const { return touch_area().contains(px, py); }

void SettingsSwitch::report_layout(LayoutReport& report) const {
  report.set_clip(settings_sheet_window());
  report.add({"switch-" + action_id, LayoutKind::button, "",
              LayoutRect::around(x, y, art_width, art_height), touch_area()});
}

double SettingsSwitch::knob_x(double position) const {
  double off = x - art_width / 2 + 0.6 * knob_size, on = x + art_width / 2 - 0.6 * knob_size;
  return off + (on - off) * position;
}

void SettingsSwitch::timer(int n) {
  if (n == unlock_timer) locked = 0;
}

void SettingsSwitch::update() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (!p.pressed || locked || moving() || settings_input_blocked()) return;
  if (!contains(p.x, p.y)) return;
  state = state ? 0 : 1;
  a.world.animate(this, &knob, state, move_frames, Ease::cubic_in_out);
  a.world.animate(this, &overlay_alpha, state, move_frames, Ease::linear);
  locked = 1;
  arm(unlock_timer, move_frames);
  // Called last, when the new state is set and the switch is already locked.
  settings_action(state, action_id);
}

void SettingsSwitch::draw() {
  settings_draw_in_sheet_window([this] { draw_parts(); });
}

void SettingsSwitch::draw_parts() {
  // True while parked at 1.5 screen heights, so nothing is drawn until the panel places it.
  if (y > app().screen.h + art_height) return;
  Renderer& r = app().r();
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (track_) {
    r.draw_image(*track_, fx, fy, 1, 1, 0, track_grey, 1);
    r.draw_image(*track_, fx, fy, 1, 1, 0, overlay_green, static_cast<float>(overlay_alpha));
  }
  if (knob_art_)
    r.draw_image(*knob_art_, static_cast<float>(knob_x(knob)), fy, 1, 1, 0, c_white, 1);
}
