#include "integer_prompt.h"

#include <cctype>

#include "app.h"
#include "metrics.h"
#include "modal_layers.h"

integerPrompt::integerPrompt(std::string t, int def, std::function<void(int)> answer)
    : text(std::move(t)), value(def), default_value(def), answer_(std::move(answer)) {}

void ask_integer(const std::string& text, int def, std::function<void(int)> answer) {
  app().world.create<integerPrompt>(text, def, std::move(answer));
}

void dismiss_integer_prompt() {
  App& a = app();
  if (auto* prompt = a.world.find<integerPrompt>()) a.world.destroy(prompt);
}

void integerPrompt::create() {
  App& a = app();
  depth = depth::dialog - 5;
  saved_free_to_move_ = a.free_to_move;
  a.free_to_move = 0;
  left_ = rmW(10), right_ = rmW(90);
  top_ = rmH(32), bottom_ = rmH(62);
  double row = rmH(52), half = rmH(3.5);
  minus_ = {"-", rmW(20), row - half, rmW(36), row + half};
  plus_ = {"+", rmW(64), row - half, rmW(80), row + half};
  cancel_ = {"Cancel", left_, rmH(55), (left_ + right_) / 2, bottom_};
  ok_ = {"Ok", (left_ + right_) / 2, rmH(55), right_, bottom_};
  font_ = font(1, rmW(70), "Save or Load. Enter 0 to save,", 1);
}

void integerPrompt::update() {
  App& a = app();
  // A layer that came up over the prompt (the PIN screen) takes the keys and touches.
  if (modal_layer_up()) return;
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

void integerPrompt::finish(int answer) {
  auto callback = std::move(answer_);
  close();
  if (callback) callback(answer);
}

void integerPrompt::close() {
  app().free_to_move = saved_free_to_move_;
  app().world.destroy(this);
}

void integerPrompt::draw() {
  App& a = app();
  Renderer& r = a.r();
  const Colour accent = make_colour(21, 126, 251), line = make_colour(188, 188, 188);
  r.fill_rect(0, 0, a.screen_w, a.screen_h, c_black, 0.6f);
  r.fill_round_rect(left_, top_, right_, bottom_, rmW(3), c_white, 1);
  r.draw_text(text, a.screen_w / 2.0f, top_ + rmH(5), font_, HAlign::centre, VAlign::middle,
              c_black, 1, static_cast<float>(rmW(72)));
  r.draw_text(std::to_string(value), a.screen_w / 2.0f, (minus_.y1 + minus_.y2) / 2, value_font_,
              HAlign::centre, VAlign::middle, c_black, 1);
  for (const Button* b : {&minus_, &plus_, &cancel_, &ok_})
    r.draw_text(b->label, (b->x1 + b->x2) / 2, (b->y1 + b->y2) / 2,
                b == &minus_ || b == &plus_ ? value_font_ : font_, HAlign::centre, VAlign::middle,
                accent, 1);
  r.line(left_, cancel_.y1, right_, cancel_.y1, 2, line, 1);
  r.line(ok_.x1, ok_.y1, ok_.x1, bottom_, 2, line, 1);
}
