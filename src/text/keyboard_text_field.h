#pragma once
#include <string>

#include "input_box.h"

// A text control whose typed characters come from the on-screen keyboard service, with a clear
// button at its right end and the rules for when the keyboard shows and hides. The field keeps
// its own text and caret; the service's text only tells it that something was typed.
//
// Every key reaches a field once: characters come only from the service's strokes of the frame;
// on the desktop the Backspace, arrow and shortcut keys go through the key table while the
// service's backspace strokes are left alone, and on the phones the key table is not consulted.
class KeyboardTextField : public InputBox {
 public:
  KeyboardTextField(double x, double y, double width, double height, std::string text = "");

  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  // Timer: the set-up one frame after creation.
  static constexpr int setup_timer = 0;

  // Moves and resizes the field (its owner was laid out again); the font and the clear button
  // follow the new size.
  void place(double x, double y, double width, double height);

  int clear_pressed = 0;
  double clear_x = 0, clear_y = 0, clear_size = 0;  // centre and side of the clear button

 protected:
  // What the variants change.
  virtual bool guarded() const { return false; }
  virtual bool attempt_under_way() const { return false; }
  virtual bool clear_works() const { return !text.empty(); }
  virtual void each_frame() {}
  virtual void draw_field() { InputBox::draw(); }
  bool clear_restarts_blink = true;
  bool blink_only_active = false;
  int font_family = 1;

  // The set-up one frame after creation: font, clear button, text area.
  virtual void setup();
  void take_input() override;
  bool pointer_on_own_part() const override;
  void keyboard_sync();
  void update_clear_button();
  void draw_clear_button();
  bool ready_ = false;
  float draw_alpha_ = 1;
};
