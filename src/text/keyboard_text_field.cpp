#include "keyboard_text_field.h"

#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../platform/text_units.h"
#include "phone_keyboard.h"
#include "text_state.h"

KeyboardTextField::KeyboardTextField(double x_, double y_, double width_, double height_,
                                     std::string text_)
    : InputBox(x_, y_, width_, height_, std::move(text_)) {
  padding_x = 5, padding_y = 5;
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
  text_font = font(0, 0.9 * height, "W", font_family);
  a.state<TextState>().input_box_font = text_font;
  clear_size = std::round(0.6 * height);
  clear_y = y + height / 2;
  clear_x = x + width - clear_size / 2;
  width -= clear_size;
  ready_ = true;
}

void KeyboardTextField::place(double nx, double ny, double width_, double height_) {
  x = nx, y = ny;
  width = width_, height = height_;
  if (ready_) setup();
}

void KeyboardTextField::take_input() {
  pending_keys.clear();
  pending_chars.clear();
  if (is_desktop() && !guarded()) pending_keys = app().input.keys;
}

bool KeyboardTextField::pointer_on_own_part() const {
  if (text.empty() || clear_size <= 0) return false;
  const Pointer& p = app().input.finger[0];
  double h = clear_size / 2;
  return in_bounds(p.x, p.y, clear_x - h, clear_y - h, clear_x + h, clear_y + h);
}

void KeyboardTextField::keyboard_sync() {
  App& a = app();
  KeyboardService& kb = a.keyboard;
  // An inactive field leaves the keys to the field that has the focus.
  if (!active) return;
  for (KeyStroke& s : kb.strokes) {
    if (s.consumed) continue;
    if (s.kind == KeyStroke::Kind::text) {
      std::string c = s.chars;
      // Android's word suggestions arrive as a whole word of which only the last character is
      // new; iOS and desktop input methods deliver text that is all new, and the caret goes
      // after all of it so that the next letter follows the word.
      if (a.device() == DeviceKind::android && text_units::count(c) > 1)
        c = text_units::last_unit(c);
      pending_chars.push_back(c);
      s.consumed = true;
      a.state<TextState>().last_keyboard_text = kb.text;
    } else if (s.kind == KeyStroke::Kind::backspace) {
      if (is_desktop()) continue;
      // Every real press of the key deletes, also when the keyboard's own text is already
      // empty (after a paste or a clear), where comparing texts would see no change.
      s.consumed = true;
      // Characters typed earlier in the same frame go in before the deletion.
      for (const std::string& c : pending_chars) type_chars(c);
      pending_chars.clear();
      if (has_selection()) {
        delete_selection();
      } else if (!text.empty()) {
        if (selection_anchor > 0) {
          int p = selection_anchor - 1;
          replace_range(p, selection_anchor, "");
          set_both(p);
        }
      } else {
        continue;
      }
      record_state();
      restart_blink();
      kb.text = text;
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
      text.clear();
      set_both(0);
      if (clear_restarts_blink) restart_blink();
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
    if (kb.return_pressed && active) {
      active = 0;
      kb.hide();
    }
    if (a.device() == DeviceKind::android && a.input.back_pressed && active) {
      active = 0;
      kb.hide();
    }
    if (!active && kb.visible && !other_control_active()) kb.hide();
  }
  // 5. Android takes the keyboard going away as leaving the field; iOS does not.
  if (kb.did_hide && active && a.device() == DeviceKind::android) active = 0;
  // 6.
  if (attempt_under_way()) active = 0;
  // 7.
  update_clear_button();
  // 8. to 11.
  if (!guard) handle_pointer();
  if (!blink_only_active || active) blink_caret();
  run_edit_steps();
  each_frame();
}

void KeyboardTextField::draw_clear_button() {
  if (text.empty() || clear_size < 1) return;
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
