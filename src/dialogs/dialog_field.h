#pragma once
#include <string>

#include "../text/keyboard_text_field.h"

class Dialog;

// The password field inside an input dialog: shows one dot per character, never logs its text,
// moves its dialog up while it has the focus (the keyboard then covers the lower screen), and
// fades out when the dialog arms its timer 2. `x` and `y` are the field's top-left corner; the
// field follows the dialog at `y` = dialog top + `textbox_y`.
class DialogField : public KeyboardTextField {
 public:
  DialogField(Dialog* owner, double x, double y, double width, double height, std::string prefill);

  void create() override;
  void update() override;
  void timer(int n) override;
  // Timer: the fade-out the dialog starts when it closes.
  static constexpr int fade_out_timer = 2;
  void destroyed() override;
  void draw() override;

  double alpha = 1;
  int fading = 0;

 protected:
  void each_frame() override;
  void draw_field() override;

 private:
  Dialog* live_owner() const;
  // The dialog that owns the field, by id (0 for none).
  ComponentId owner_ = 0;
};
