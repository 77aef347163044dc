#pragma once
#include <string>

#include "../text/keyboard_text_field.h"

// The link field of the download screen. The screen sizes it and arms timer 2 afterwards; timer
// 1 takes the focus away (Download or the paste button pressed).
class DownloadLinkField : public KeyboardTextField {
 public:
  DownloadLinkField(double x, double y, double width, double height, std::string text = "");
  void timer(int n) override;
  // Timers: leave the field (typing ends, the keyboard goes); make its text surface again.
  static constexpr int leave_timer = 1, resurface_timer = 2;

 protected:
  bool guarded() const override;
  bool attempt_under_way() const override;
  bool clear_works() const override;
};
