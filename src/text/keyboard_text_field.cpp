#include "keyboard_text_field.h"

#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../platform/text_units.h"
#include "phone_keyboard.h"
#include "text_state.h"

KeyboardTextField::KeyboardTextField(double x_, double y_, double width, double height,
                                     std::string text)
    : InputBox(x_, y_, width, height, std::move(text)) {
  OffsetX = 5, OffsetY = 5;
  fill_alpha = 0;
}

void KeyboardTextField::create() {
  App& a = app();
  a.state<TextState>().last_keyboard_text = "";
  a.input.typed.clear();
  for (auto& s : a.keyboard.strokes) s.consumed = true;
  a.keyboard.text = "";
  arm(setup_timer, 1);
}

void KeyboardTextField::timer(int n) {
  if (n == setup_timer) setup();
}

void KeyboardTextField::setup() {
  App& a = app();
  Font = font(0, 0.9 * Height, "W", font_family);
  a.state<TextState>().input_box_font = Font;
  clear_size = std::round(0.6 * Height);
  clear_y = y + Height / 2;
  clear_x = x + Width - clear_size / 2;
  Width -= clear_size;
  ready_ = true;
}

void KeyboardTextField::place(double nx, double ny, double width, double height) {
  x = nx, y = ny;
  Width = width, Height = height;
  if (ready_) setup();
}

void KeyboardTextField::take_input() {
  PendingKeys.clear();
  PendingChars.clear();
  if (is_desktop() && !guarded()) PendingKeys = app().input.keys;
}

bool KeyboardTextField::pointer_on_own_part() const {
  if (Text.empty() || clear_size <= 0) return false;
  const Pointer& p = app().input.finger[0];
  double h = clear_size / 2;
  return in_bounds(p.x, p.y, clear_x - h, clear_y - h, clear_x + h, clear_y + h);
}

void KeyboardTextField::keyboard_sync() {
  App& a = app();
  KeyboardService& kb = a.keyboard;
  // An inactive field leaves the keys to the field that has the focus.
  if (!Active) return;
  for (KeyStroke& s : kb.strokes) {
    if (s.consumed) continue;
    if (s.kind == KeyStroke::Kind::text) {
      std::string c = s.chars;
      // Android's word suggestions arrive as a whole word of which only the last character is
      // new; iOS and desktop input methods deliver text that is all new, and the caret goes
      // after all of it so that the next letter follows the word.
      if (a.device() == DeviceKind::android && text_units::count(c) > 1)
        c = text_units::last_unit(c);
      PendingChars.push_back(c);
      s.consumed = true;
      a.state<TextState>().last_keyboard_text = kb.text;
    } else if (s.kind == KeyStroke::Kind::backspace) {
      if (is_desktop()) continue;
      // Every real press of the key deletes, also when the keyboard's own text is already
      // empty (after a paste or a clear), where comparing texts would see no change.
      s.consumed = true;
      // Characters typed earlier in the same frame go in before the deletion.
      for (const std::string& c : PendingChars) inputbox_type(c);
      PendingChars.clear();
      if (has_selection()) {
        inputbox_delete_selection();
      } else if (!Text.empty()) {
        if (CursorPosition > 0) {
          int p = CursorPosition - 1;
          replace_range(p, CursorPosition, "");
          set_both(p);
        }
      } else {
        continue;
      }
      inputbox_record();
      inputbox_restart_blink();
      kb.text = Text;
      a.state<TextState>().last_keyboard_text = kb.text;
    }
  }
}

void KeyboardTextField::update_clear_button() {
  const Pointer& p = app().input.finger[0];
  bool works = clear_works() && !attempt_under_way() && ready_;
  if (works) {
    double h = clear_size / 2;
    bool inside = in_bounds(p.x, p.y, clear_x - h, clear_y - h, clear_x + h, clear_y + h);
    if (p.pressed && inside) clear_pressed = 1;
    if (p.released && inside && clear_pressed) {
      Text.clear();
      set_both(0);
      if (clear_restarts_blink) inputbox_restart_blink();
      app().keyboard.text = "";
    }
  }
  if (p.released) clear_pressed = 0;
}

void KeyboardTextField::update() {
  App& a = app();
  KeyboardService& kb = a.keyboard;
  bool guard = guarded();
  take_input();
  // 1. to 4.
  if (!guard) {
    keyboard_sync();
    if (kb.return_pressed && Active) {
      Active = 0;
      kb.hide();
    }
    if (a.device() == DeviceKind::android && a.input.back_pressed && Active) {
      Active = 0;
      kb.hide();
    }
    if (!Active && kb.visible && !other_control_active()) kb.hide();
  }
  // 5. Android takes the keyboard going away as leaving the field; iOS does not.
  if (kb.did_hide && Active && a.device() == DeviceKind::android) Active = 0;
  // 6.
  if (attempt_under_way()) Active = 0;
  // 7.
  update_clear_button();
  // 8. to 11.
  if (!guard) inputbox_mouse_interaction();
  if (!blink_only_active || Active) inputbox_cursor_flash();
  inputbox_edit_steps();
  each_frame();
}

void KeyboardTextField::draw_clear_button() {
  if (Text.empty() || clear_size < 1) return;
  int s = static_cast<int>(clear_size);
  ImageRef icon = app().icon("clear", s, s);
  if (!icon) return;
  icon->centre_origin();
  Colour tint = clear_pressed ? make_colour(225, 225, 225) : make_colour(192, 192, 192);
  app().r().draw_image(*icon, static_cast<float>(clear_x), static_cast<float>(clear_y), 1, 1, 0,
                       tint, draw_alpha_);
}

void KeyboardTextField::draw() {
  if (!ready_) return;
  draw_field();
  draw_clear_button();
}
