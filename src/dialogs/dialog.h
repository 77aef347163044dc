#pragma once
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

class DialogField;

// The one modal dialog: a message, a question or an input dialog. The request fills the fields
// right after creation; the style-dependent set-up waits one frame so that they are in place.
// The answer goes to `run_dialog_action`, a close without one to the route of the action id.
class Dialog : public Component, public LayoutSource {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;
  bool modal_layer() const override { return true; }
  void report_layout(LayoutReport& report) const override;
  // The answer to a dialog's own action: "url" opens its link when the user agreed.
  void on_answer(const std::string& answered, const std::string& value);

  // Timers: the fade-in, the style set-up one frame after creation, the fade-out.
  static constexpr int fade_in_timer = 0, setup_timer = 1, fade_out_timer = 2;

  std::string style = "message";
  std::string body_title = "error";
  std::string body_text = "[undefined]";
  std::string link_url;
  std::string action_id;
  std::string prefill_text;
  std::string red_text = "none";
  std::string left_button_text = "No";
  std::string right_button_text = "Yes";
  std::string main_button_text = "Ok";

  // Vertical placement: the body's top while the keyboard is hidden and while it shows, and the
  // input field's offset below the dialog's top (`y` is the dialog's top, `x` its left edge).
  // Both lie in the room the screen leaves between the status bar and the keyboard.
  double keyboard_shown_offset_y = 0, keyboard_hidden_offset_y = 0, textbox_y = 0;
  // The input field, by id: a field that has gone is not found, never taken for a later field
  // at its address. 0 when the dialog has none.
  ComponentId field_id = 0;

  // Buttons count only while this is 1: from the end of the fade-in until the dialog closes.
  int can_press = 0;
  double alpha = 0;
  double bg_alpha = 0;
  int left_button_pressed = 0, right_button_pressed = 0, main_button_pressed = 0;
  // "normal", or "tall" for an input dialog.
  std::string body = "normal";

  // Geometry, recomputed for every dialog.
  double body_scale = 1;
  double body_width = 0, body_height = 0, tall_height = 0, button_height = 0;
  double title_y = 0, text_y = 0;  // below the dialog's top
  double field_x = 0, field_width = 0, field_height = 0;
  Font title_font, text_font, button_font;

  // The dialog shrinks to fit the room above the keyboard, but keeps its buttons at least this
  // high, for a finger; below that it scrolls.
  static constexpr double min_button_height = 36;

  // Whether the screen is too short for the whole dialog: the buttons then stand at the bottom
  // of the room and the body, cut to the room above them, follows a dragging finger.
  bool scrolls() const { return scrolls_; }
  double button_row_top() const { return scrolls_ ? row_top_ : y + body_height; }
  // Where the shown part of the body begins: its top, or the top of the band it scrolls in.
  double body_window_top() const;
  bool closing() const { return closing_; }
  // A finger pressed on a button holds the dialog where it was pressed until it lifts, whatever
  // the keyboard does meanwhile (the press takes the focus from the field, and the keyboard goes
  // down), so that the release answers the button the finger pressed.
  bool holds_button() const {
    return left_button_pressed || right_button_pressed || main_button_pressed;
  }
  // Whether the dialog came up before the PIN screen that is up now: it waits under the lock,
  // neither drawn nor answering, and comes back as it was once the PIN screen is gone.
  bool under_pin_lock() const;
  bool is_message() const { return style != "question" && style != "input"; }
  // Whether the left button answers (with "") rather than only closing the dialog.
  bool left_button_answers() const;
  // Whether the dialog closes unanswered once a PIN screen is up.
  bool yields_to_pin_screen() const;
  // The input field while it is alive; nullptr once it has gone or for the other styles.
  DialogField* field() const;

 private:
  void layout();
  // Fits the dialog into the room the keyboard leaves; again whenever that room changes.
  void fit_to_room();
  void place_field();
  void drag_body();
  double room_bottom() const;
  void set_up_style();
  void close();
  // Tells the owner that the dialog closed without an answer.
  void tell_dismissed() const;
  void handle_message_button();
  void handle_two_buttons();
  double row_top() const { return button_row_top(); }
  // Where a press takes a button of the row: the button and, below a short one, room to make a
  // finger's height.
  LayoutRect button_touch(double x1, double width) const;
  bool in_main_button(double px, double py) const;
  bool in_left_button(double px, double py) const;
  bool in_right_button(double px, double py) const;
  void draw_button(const ImageRef& art, double x1, double width, int held) const;

  bool closing_ = false;
  bool scrolls_ = false;
  double row_top_ = 0;
  // The band of the screen the body shows in while it scrolls, and the range of its top.
  double window_top_ = 0, scroll_min_ = 0, scroll_max_ = 0;
  double fitted_room_bottom_ = -1;
  double drag_y_ = 0;
  bool body_touch_ = false;  // the touch of the moment began on the scrolling body
  ImageRef body_art_, button_art_, left_art_, right_art_;
};

bool dialog_exists();
// Whether a dialog that answers is up: any but those waiting under the PIN lock.
bool answering_dialog_exists();
