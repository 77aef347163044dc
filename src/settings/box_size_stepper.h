#pragma once
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The box size stepper: a blue outline with "-" on its left half and "+" on its right. A press on
// a half shows that half pressed, which fades from five frames later, and reports -1 or 1 to
// `settings_action`. Presses are not rate-limited. The panel places it every frame.
class BoxSizeStepper : public Component, public LayoutSource {
 public:
  explicit BoxSizeStepper(std::string action = "boxSize");
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;

  // Timer: one step of a pressed half's fade.
  static constexpr int fade_timer = 0;
  static constexpr int fade_delay = 5;

  std::string action_id;
  double art_width = 0, art_height = 0;
  // The pressed pictures' opacities, left and right.
  double left_alpha = 0, right_alpha = 0;

  // -1 on the left half, 1 on the right, 0 outside.
  int half_at(double px, double py) const;
  // Where a press takes half -1 (the left) or 1: the half, grown outwards to a finger's size.
  LayoutRect half_touch(int half) const;
  void report_layout(LayoutReport& report) const override;
  void draw_parts();

 private:
  ImageRef art_, left_pressed_, right_pressed_;
};
