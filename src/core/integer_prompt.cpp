/*
 * Runs a modal number prompt as a component of the world. Opening it saves the input gate and
 * shuts it, each update applies typed keys and then a press on one of the four buttons, and
 * closing restores the saved gate and destroys the component. Return and Ok both end through
 * `finish`, which hands over the number; Cancel goes straight to `close`, so the callback is not
 * called.
 */
#include "integer_prompt.h"

#include <cctype>

#include "app.h"
#include "metrics.h"
#include "modal_layers.h"

IntegerPrompt::IntegerPrompt(std::string t, int def, std::function<void(int)> answer)
    : text(std::move(t)), value(def), default_value(def), answer_(std::move(answer)) {}

void ask_integer(const std::string& text, int def, std::function<void(int)> answer) {
  app().world.create<IntegerPrompt>(text, def, std::move(answer));
}

void dismiss_integer_prompt() {
  App& a = app();
  if (auto* prompt = a.world.find<IntegerPrompt>()) a.world.destroy(prompt);
}

void IntegerPrompt::create() {
  App& a = app();
  depth = depth::dialog - 5;
  // Saved rather than assumed to be 1, so a prompt raised over something that had already shut the
  // gate leaves it shut.
  saved_free_to_move_ = a.input_gate.free;
  a.input_gate.free = 0;
  left_ = layout_unit_w(10), right_ = layout_unit_w(90);
  top_ = layout_unit_h(32), bottom_ = layout_unit_h(62);
  double row = layout_unit_h(52), half = layout_unit_h(3.5);
  minus_ = {"-", layout_unit_w(20), row - half, layout_unit_w(36), row + half};
  plus_ = {"+", layout_unit_w(64), row - half, layout_unit_w(80), row + half};
  cancel_ = {"Cancel", left_, layout_unit_h(55), (left_ + right_) / 2, bottom_};
  ok_ = {"Ok", (left_ + right_) / 2, layout_unit_h(55), right_, bottom_};
  font_ = font(1, layout_unit_w(70), "Save or Load. Enter 0 to save,", 1);
}

void IntegerPrompt::update() {
  App& a = app();
  // A layer that came up over the prompt (the PIN screen) takes the keys and touches.
  if (modal_layer_up()) return;
  // Digits append in decimal: 5 then "2" gives 52. The limit is tested before the digit is added,
  // so typing stops at nine digits, at most 999999999, which fits a 32-bit int.
  for (char c : a.input.typed)
    if (std::isdigit(static_cast<unsigned char>(c)) && value < 100000000)
      value = value * 10 + (c - '0');
  if (a.input.key_pressed("backspace")) value /= 10;
  if (a.input.key_pressed("return")) return finish(value);
  const Pointer& p = a.input.finger[0];
  if (!p.pressed) return;
  auto hit = [&](const Button& b) { return in_bounds(p.x, p.y, b.x1, b.y1, b.x2, b.y2); };
  if (hit(minus_))
    --value;
  else if (hit(plus_))
    ++value;
  else if (hit(cancel_))
    close();
  else if (hit(ok_))
    finish(value);
}

void IntegerPrompt::finish(int answer) {
  // The callback is moved out first because `close` destroys this component, and it runs last so
  // that it finds the gate already restored.
  auto callback = std::move(answer_);
  close();
  if (callback) callback(answer);
}

void IntegerPrompt::close() {
  app().input_gate.free = saved_free_to_move_;
  app().world.destroy(this);
}

void IntegerPrompt::draw() {
  App& a = app();
  Renderer& r = a.r();
  const Colour accent = make_colour(21, 126, 251), line = make_colour(188, 188, 188);
  r.fill_rect(0, 0, a.screen.w, a.screen.h, c_black, 0.6f);
  r.fill_round_rect(left_, top_, right_, bottom_, layout_unit_w(3), c_white, 1);
  r.draw_text(text, a.screen.w / 2.0f, top_ + layout_unit_h(5), font_, HAlign::centre,
              VAlign::middle, c_black, 1, static_cast<float>(layout_unit_w(72)));
  r.draw_text(std::to_string(value), a.screen.w / 2.0f, (minus_.y1 + minus_.y2) / 2, value_font_,
              HAlign::centre, VAlign::middle, c_black, 1);
  for (const Button* b : {&minus_, &plus_, &cancel_, &ok_})
    r.draw_text(b->label, (b->x1 + b->x2) / 2, (b->y1 + b->y2) / 2,
                b == &minus_ || b == &plus_ ? value_font_ : font_, HAlign::centre, VAlign::middle,
                accent, 1);
  r.line(left_, cancel_.y1, right_, cancel_.y1, 2, line, 1);
  r.line(ok_.x1, ok_.y1, ok_.x1, bottom_, 2, line, 1);
}
