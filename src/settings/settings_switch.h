#pragma once
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// An on/off switch in a settings row: a grey track, a green overlay that fades in when on, and a
// white knob that slides between the ends. A press toggles it and reports the new state to
// `settings_action` at once; the panel places it every frame.
class SettingsSwitch : public Component, public LayoutSource {
 public:
  SettingsSwitch(std::string action, int initial_state);
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;

  // Timer: presses count again half a second after a toggle.
  static constexpr int unlock_timer = 0;
  static constexpr int move_frames = 30;

  std::string action_id;
  int state = 0;
  // 0 at the off end, 1 at the on end; animated with the overlay's opacity.
  double knob = 0;
  double overlay_alpha = 0;
  int locked = 0;

  // The art's size, from the panel's row height.
  double art_width = 0, art_height = 0, knob_size = 0;
  bool moving() const;
  bool contains(double px, double py) const;
  // Where a press takes it: the track, grown to a finger's size.
  LayoutRect touch_area() const;
  void report_layout(LayoutReport& report) const override;
  void draw_parts();
  // The knob's centre for a position between the ends (0 off, 1 on).
  double knob_x(double position) const;

 private:
  ImageRef track_, knob_art_;
};
