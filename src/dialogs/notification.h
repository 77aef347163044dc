#pragma once
#include <string>

#include "../core/world.h"
#include "../platform/renderer.h"

class notificationInputText;

// The one modal dialog: a message, a question or an input dialog. The request fills the fields
// right after creation; the style-dependent set-up waits one frame so that they are in place.
// The answer goes to `notification_action`.
class notification : public Component {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;
  bool modal_layer() const override { return true; }
  // The answer to a dialog's own action: "url" opens its link when the user agreed.
  void on_answer(const std::string& answered, const std::string& value);

  // Timers: the fade-in, the style set-up one frame after creation, the fade-out.
  static constexpr int fade_in_timer = 0, setup_timer = 1, fade_out_timer = 2;

  std::string style = "message";
  std::string body_title = "error";
  std::string body_text = "[undefined]";
  std::string myURL;
  std::string actionID;
  std::string preFill;
  std::string red_text = "none";
  std::string leftButton_text = "No";
  std::string rightButton_text = "Yes";
  std::string mainButton_text = "Ok";

  // Vertical placement: the body's top while the keyboard is hidden and while it shows, and the
  // input field's offset below the dialog's top (`y` is the dialog's top, `x` its left edge).
  double keyboardShowingOffsetY = 0, keyboardHiddenOffsetY = 0, textbox_y = 0;
  notificationInputText* textboxID = nullptr;

  // Buttons count only while this is 1: from the end of the fade-in until the dialog closes.
  int can_press = 0;
  double alpha = 0;
  double bg_alpha = 0;
  int leftButton_pressed = 0, rightButton_pressed = 0, mainButton_pressed = 0;
  // "normal", or "tall" for an input dialog.
  std::string body = "normal";

  // Geometry, recomputed for every dialog.
  double body_scale = 1;
  double body_width = 0, body_height = 0, tall_height = 0, button_height = 0;
  double title_y = 0, text_y = 0;  // below the dialog's top
  double field_x = 0, field_width = 0, field_height = 0;
  Font title_font, text_font, button_font;

  bool closing() const { return closing_; }
  bool is_message() const { return style != "question" && style != "input"; }
  // The input field while it is alive; nullptr once it has gone or for the other styles.
  notificationInputText* field() const;

 private:
  void layout();
  void set_up_style();
  void close();
  void handle_message_button();
  void handle_two_buttons();
  double row_top() const { return y + body_height; }
  bool in_main_button(double px, double py) const;
  bool in_left_button(double px, double py) const;
  bool in_right_button(double px, double py) const;
  void draw_button(const ImageRef& art, double x1, double width, int held) const;

  bool closing_ = false;
  ImageRef body_art_, button_art_, left_art_, right_art_;
};

bool dialog_exists();
