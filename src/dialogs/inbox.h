#pragma once
#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The inbox badge at the right end of the library banner: the number of unread notices on a red
// circle. A press opens the oldest unread notice as a dialog and marks it read. Timer 0
// recounts.
class Inbox : public Component, public LayoutSource {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void report_layout(LayoutReport& report) const override;
  // Where a press opens the oldest notice: twice the badge, at least a finger's size.
  LayoutRect touch_area() const;
  // Timer: the recount of unread notices.
  static constexpr int recount_timer = 0;

  int unread_count = 0;
  int can_press = 1;
  // The badge's diameter; `x`, `y` is its centre.
  double badge_size = 0;
  Font count_font;

 private:
  bool accepts_press() const;
  void open_oldest_unread();
  ImageRef circle_;
};
