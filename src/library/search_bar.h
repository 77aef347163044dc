#pragma once
#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The search bar under the library banner: a white strip that hides the boxes scrolled under
// it, a rounded search box with a magnifier, and "Cancel". A press in the box opens the search
// field; "Cancel" closes a field that holds text.
class SearchBar : public Component, public LayoutSource {
 public:
  explicit SearchBar(double centre_y);
  void create() override;
  void update() override;
  void draw() override;
  void report_layout(LayoutReport& report) const override;
  // Where a press opens the field, and where it takes "Cancel": at least a finger's size.
  LayoutRect field_touch() const;
  LayoutRect cancel_touch() const;

  double bar_height = 0, margin = 0, strip_half = 0;
  double box_x1 = 0, box_x2 = 0;
  double magnifier_x = 0;
  Font cancel_font;
  double cancel_x = 0, cancel_w = 0, cancel_h = 0;
  int cancel_pressed = 0;

 private:
  ImageRef magnifier_;
};
