/*
 * Covers the screen with a keypad, collects a four-digit entry and carries out what the screen was
 * opened for. show_pin_screen() creates the component and then names its mode, and update() turns
 * the finger and the BACK key into edits of the entry. A finished entry goes through submit() and
 * a timer to pin_screen_action(), which saves or compares it and then calls close() or
 * entry_rejected(). Three flags gate the input: `can` lets digits in, `can_press` allows Save and
 * BACK, and `auto_can` allows the automatic submission when unlocking.
 */
#include "pin_screen.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../dialogs/dialog.h"
#include "../dialogs/show_dialog.h"
#include "pin_record.h"
#include "settings_sheet.h"

namespace {
constexpr Colour blue = make_colour(21, 126, 251);
constexpr Colour light_blue = make_colour(142, 206, 253);
constexpr Colour grey = make_colour(192, 192, 192);
constexpr Colour wait_grey = make_colour(128, 128, 128);
const char* const font_sample = "Please set up a PIN";
// The delete key's art is 128 x 96.
constexpr double delete_aspect = 96.0 / 128.0;

// Rounds to whole pixels but never below 1, so that a tiny layout still asks for an icon with a
// size.
int px(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

// Opacities fall in exact tenths, so that ten steps reach 0.
double tenth_less(double v) { return std::max(0.0, std::round(v * 10 - 1) / 10); }

void draw_centred(const ImageRef& img, double cx, double cy, Colour tint, float alpha) {
  if (!img) return;
  float w = static_cast<float>(img->width()), h = static_cast<float>(img->height());
  app().r().draw_image_part(*img, 0, 0, w, h, static_cast<float>(cx - w / 2),
                            static_cast<float>(cy - h / 2), w, h, tint, alpha);
}
}  // namespace

// `action_id` is assigned after the world has created the component, so nothing here may depend on
// the mode; the set-up timer picks the title a frame later.
void PinScreen::create() {
  App& a = app();
  depth = depth::pin;
  // The settings gear opens its panel while this gate is 1; the last step of the closing fade can
  // set it back.
  a.input_gate.free = 0;
  // The phone's keyboard would stand over the keypad.
  a.keyboard.hide();
  layout();
  reload_limit();
  arm(setup_timer, 1);
}

void PinScreen::layout() {
  App& a = app();
  Renderer& r = a.r();
  double screen_w = a.screen.w;
  title_font_ = font(1, size_unit_w(55), font_sample, 1);
  // In landscape the longest title fits its half of the screen.
  if (landscape()) {
    Font fitting = font(1, 0.85 * screen_w / 2, "Please set up a new PIN", 1);
    if (fitting.size > title_font_.size) title_font_ = fitting;
  }
  key_font_ = font(1, size_unit_w(80), font_sample, 1);
  // The key's visual size, 1.2 times the height of its glyph. It sizes the feedback disc and the
  // reported key, while touches use the larger cell from key_touch().
  k_ = 1.2 * r.text_height(key_font_, "M");
  title_y_ = layout_unit_h(27);
  button_y_ = a.screen.status_bar_h + size_unit_w(8);
  button_h_ = r.text_height(title_font_, "Cancel");
  button_pad_ = button_h_ / 2;
  cancel_x_ = size_unit_w(8);
  cancel_w_ = r.text_width(title_font_, "Cancel");
  save_x_ = screen_w - size_unit_w(8);
  save_w_ = r.text_width(title_font_, "Save");
  circle_y_ = layout_unit_h(37.1);
  circle_step_ = size_unit_w(14.4);
  circle_d_ = size_unit_w(6);
  wait_y_ = layout_unit_h(48);
  centre_x_ = screen_w / 2;
  pad_x_ = 0;
  pad_w_ = screen_w;
  pad_top_ = layout_unit_h(65.5);
  pad_pitch_ = size_unit_h(8.5);
  if (landscape()) {
    // The title, the circles and the wait text on the left half, the pad on the right, its rows
    // centred below the buttons' line.
    centre_x_ = screen_w / 4;
    pad_x_ = screen_w / 2;
    pad_w_ = screen_w / 2;
    double top = button_y_ + button_h_, room = a.screen.h - top;
    // `pad_top_` is the centre of the first row, and four rows of cells need four pitches, so 4.4
    // leaves a margin. With 880 of room the pitch is at most 200, the first centre lies 140 below
    // `top`, and the cells run from 40 to 840.
    pad_pitch_ = std::min(pad_pitch_, room / 4.4);
    pad_top_ = top + (room - 3 * pad_pitch_) / 2;
    title_y_ = top + room * 0.22;
    circle_y_ = top + room * 0.42;
    wait_y_ = top + room * 0.62;
  }

  disc_ = a.icon("pin_disc", px(circle_d_), px(circle_d_));
  // Four pixels wider than the white disc drawn over it, which leaves a blue outline of about two
  // pixels around an empty circle.
  ring_ = a.icon("pin_disc", px(circle_d_ + 4), px(circle_d_ + 4));
  feedback_ = a.icon("pin_disc", px(k_), px(k_));
  clear_icon_ = a.icon("pin_clear", px(size_unit_w(6)), px(size_unit_w(6)));
  delete_icon_ = a.icon("pin_delete", px(size_unit_w(7)), px(size_unit_w(7) * delete_aspect));
  delete_pressed_icon_ =
      a.icon("pin_delete_pressed", px(size_unit_w(7)), px(size_unit_w(7) * delete_aspect));
}

// Any mode other than the two that save gets the unlocking title.
void PinScreen::set_up_mode() {
  if (action_id == "Initial-Setup")
    title_text = "Please set up a new PIN";
  else if (action_id == "Change-PIN")
    title_text = "Please enter new PIN";
  else
    title_text = "Please enter PIN";
}

// Gives the key's centre: columns are hundredths of the pad's width, rows are whole pitches down.
// Key 10, the zero, is row 3 and column 1, so it stands at half the pad's width, three pitches
// below the first row.
PinScreen::Place PinScreen::key_place(int key) const {
  static constexpr double columns[3] = {17, 50, 83};
  int row = key / 3, column = key % 3;
  return {pad_x_ + pad_w_ * columns[column] / 100, pad_top_ + std::round(row * pad_pitch_)};
}

// With centres at 17, 50 and 83 and a width of 33, the cells meet at 33.5 and 66.5 of the pad's
// width, so there is no dead strip between columns.
LayoutRect PinScreen::key_touch(int key) const {
  Place p = key_place(key);
  return LayoutRect::around(p.x, p.y, pad_w_ * 0.33, pad_pitch_);
}

// Puts the four circles at -1.5, -0.5, 0.5 and 1.5 steps from the centre line.
PinScreen::Place PinScreen::circle_place(int n) const {
  return {centre_x_ + (n - 1.5) * circle_step_, circle_y_};
}

// Changing a PIN can be cancelled and unlocking cannot. A first set-up can be cancelled only while
// no PIN is required and none is set.
bool PinScreen::cancel_active() const {
  if (action_id == "Change-PIN") return true;
  App& a = app();
  return action_id != "Continue" && !a.settings.pin_required && !a.settings.pin_is_set;
}

// The wait applies to unlocking alone; the modes that save a PIN take digits at once.
int PinScreen::wait_seconds() const {
  if (action_id != "Continue") return 0;
  return limit_.seconds_left(app().sys().now());
}

// Returns the first key whose cell holds the point, or -1 outside the pad.
int PinScreen::key_at(double tx, double ty) const {
  for (int key = 0; key < key_count; ++key) {
    LayoutRect t = key_touch(key);
    if (t.contains(tx, ty)) return key;
  }
  return -1;
}

// The buttons take touches on their label and half its height around it, at least a finger's
// size.
LayoutRect PinScreen::cancel_touch() const {
  return LayoutRect::corners(cancel_x_ - button_pad_, button_y_ - button_h_ / 2 - button_pad_,
                             cancel_x_ + cancel_w_ + button_pad_,
                             button_y_ + button_h_ / 2 + button_pad_)
      .grown_to(min_touch(), min_touch());
}

LayoutRect PinScreen::save_touch() const {
  return LayoutRect::corners(save_x_ - save_w_ - button_pad_,
                             button_y_ - button_h_ / 2 - button_pad_, save_x_ + button_pad_,
                             button_y_ + button_h_ / 2 + button_pad_)
      .grown_to(min_touch(), min_touch());
}

bool PinScreen::on_cancel(double tx, double ty) const { return cancel_touch().contains(tx, ty); }

bool PinScreen::on_save(double tx, double ty) const { return save_touch().contains(tx, ty); }

void PinScreen::report_layout(LayoutReport& report) const {
  // A screen that has all but faded out reports no controls.
  if (alpha <= 0.01) return;
  for (int key = 0; key < key_count; ++key) {
    Place p = key_place(key);
    std::string name = key == clear_key    ? "pin-clear"
                       : key == delete_key ? "pin-delete"
                       : key == zero_key   ? "pin-0"
                                           : "pin-" + std::to_string(key + 1);
    report.add(
        {name, LayoutKind::button, "", LayoutRect::around(p.x, p.y, k_, k_), key_touch(key)});
  }
  if (cancel_active())
    report.add({"pin-cancel", LayoutKind::button, "Cancel",
                LayoutRect::around(cancel_x_ + cancel_w_ / 2, button_y_, cancel_w_, button_h_),
                cancel_touch()});
  if (save_shown())
    report.add({"pin-save", LayoutKind::button, "Save",
                LayoutRect::around(save_x_ - save_w_ / 2, button_y_, save_w_, button_h_),
                save_touch()});
}

void PinScreen::timer(int n) {
  if (n == setup_timer) {
    set_up_mode();
  } else if (n == submit_timer) {
    // Uses the copy made by submit(), because clear and delete can still change `pin_number` in
    // the frame between.
    pin_screen_action(action_id, submitted_);
  } else if (n == fade_timer) {
    // The timer arms itself again until the opacity is 0: from 1 that takes ten firings, through
    // 0.9, 0.8 and so on.
    alpha = tenth_less(alpha);
    if (alpha > 0) {
      arm(fade_timer, 1);
      return;
    }
    // A dialog that waited under the lock comes back and keeps the input.
    if (settings_hidden() && !dialog_exists()) app().input_gate.free = 1;
    app().world.destroy(this);
  }
}

// The first call starts the fade and later ones do nothing, so the fade timer is not armed afresh.
// update() takes no input once `fading` is set.
void PinScreen::close() {
  if (fading) return;
  fading = 1;
  can_press = 0;
  arm(fade_timer, 1);
}

// Leaves the digits in place. With `auto_can` set again, a full entry would be resubmitted if
// update() did not stop while a dialog is being answered, so the digits must be gone before the
// dialog is. The limit is reloaded because pin_screen_action() works on its own copy.
void PinScreen::entry_rejected() {
  button_col = blue;
  auto_can = 1;
  can_press = 1;
  reload_limit();
}

void PinScreen::wrong_pin_dismissed() {
  pin_number.clear();
  can = 1;
}

// Copies the entry now and acts on it a frame later. Callers clear `can_press` first, which keeps
// Save and BACK from acting on it again.
void PinScreen::submit() {
  submitted_ = pin_number;
  arm(submit_timer, 1);
}

// Key feedback fades before the early return, so it also runs out under a dialog or during the
// closing fade.
void PinScreen::update() {
  limit_.not_after(app().sys().now());
  for (double& v : keypad_alpha) v = tenth_less(v);
  if (fading || answering_dialog_exists()) return;
  // Stands before update_press(), so a fourth digit is submitted in the following update, after
  // its circle could be drawn filled. Clearing `auto_can` keeps the same entry from being
  // submitted in each later frame.
  if (action_id == "Continue" && pin_number.size() == 4 && auto_can) {
    auto_can = 0;
    can_press = 0;
    submit();
  }
  update_buttons_held();
  update_release();
  update_press();
  update_back_key();
}

// The colours double as state: light blue means the held finger is on the button, and
// update_release() relies on that. Sliding off turns the button blue again and so calls the tap
// off.
void PinScreen::update_buttons_held() {
  const Pointer& p = app().input.finger[0];
  if (!p.down) return;
  if (save_shown() && pin_number.size() == 4) button_col = on_save(p.x, p.y) ? light_blue : blue;
  if (cancel_active()) cancel_colour = on_cancel(p.x, p.y) ? light_blue : blue;
}

// A button fires when it was light blue and the finger also lifts on it. Save further needs four
// digits and `can_press`, so a second tap cannot send an entry that is already on its way.
void PinScreen::update_release() {
  const Pointer& p = app().input.finger[0];
  if (!p.released) return;
  if (cancel_active() && cancel_colour == light_blue && on_cancel(p.x, p.y)) {
    cancel_colour = blue;
    log_line("PIN screen cancelled");
    close();
    return;
  }
  cancel_colour = blue;
  delete_pressed_ = 0;
  if (save_shown() && button_col == light_blue && on_save(p.x, p.y) && can_press &&
      pin_number.size() == 4) {
    button_col = blue;
    can_press = 0;
    submit();
  }
}

// Keys act on the press, not on the release. Clear and delete work even during a wait or with a
// full entry, and both let digits in again; a digit needs `can` and no wait.
void PinScreen::update_press() {
  const Pointer& p = app().input.finger[0];
  if (!p.pressed) return;
  int key = key_at(p.x, p.y);
  if (key == clear_key) {
    pin_number.clear();
    can = 1;
  } else if (key == delete_key) {
    delete_pressed_ = 1;
    if (!pin_number.empty()) pin_number.pop_back();
    can = 1;
  }
  if (key < 0 || key == clear_key || key == delete_key || !can || wait_seconds() > 0) return;
  keypad_alpha[key] = 1;
  // Keys 0 to 8 stand for 1 to 9, so key 4 appends '5'.
  pin_number += key == zero_key ? '0' : static_cast<char>('1' + key);
  if (pin_number.size() >= 4) can = 0;
}

// BACK removes the last digit, as the delete key does; on an empty entry it does not close the
// screen.
void PinScreen::update_back_key() {
  if (!app().input.back_pressed || !can_press) return;
  if (!pin_number.empty()) pin_number.pop_back();
  can = 1;
}

void PinScreen::draw() {
  App& a = app();
  Renderer& r = a.r();
  float fa = static_cast<float>(alpha);
  r.fill_rect(0, 0, a.screen.w, a.screen.h, c_white, fa);
  r.draw_text(title_text, static_cast<float>(centre_x_), static_cast<float>(title_y_), title_font_,
              HAlign::centre, VAlign::middle, c_black, fa);
  draw_buttons(fa);
  draw_circles(fa);
  draw_keypad(fa);
  if (int wait = wait_seconds(); wait > 0)
    r.draw_text(pin_wait_text(wait), static_cast<float>(centre_x_), static_cast<float>(wait_y_),
                title_font_, HAlign::centre, VAlign::middle, wait_grey, fa);
}

// `save_x_` is the label's right edge and `cancel_x_` the other label's left edge, which is why
// the touch areas extend from them in opposite directions.
void PinScreen::draw_buttons(float fa) const {
  Renderer& r = app().r();
  float y_ = static_cast<float>(button_y_);
  if (cancel_active())
    r.draw_text("Cancel", static_cast<float>(cancel_x_), y_, title_font_, HAlign::left,
                VAlign::middle, cancel_colour, fa);
  if (save_shown())
    r.draw_text("Save", static_cast<float>(save_x_), y_, title_font_, HAlign::right, VAlign::middle,
                pin_number.size() == 4 ? button_col : grey, fa);
}

// A digit is shown by leaving out the white disc, so the blue one beneath appears whole. After two
// digits, circles 0 and 1 are solid.
void PinScreen::draw_circles(float fa) const {
  for (int n = 0; n < 4; ++n) {
    Place c = circle_place(n);
    draw_centred(ring_, c.x, c.y, blue, fa);
    if (n >= static_cast<int>(pin_number.size())) draw_centred(disc_, c.x, c.y, c_white, fa);
  }
}

void PinScreen::draw_keypad(float fa) const {
  Renderer& r = app().r();
  // While too many wrong PINs make the user wait, the digits are shown faded.
  float digit_alpha = wait_seconds() > 0 ? fa * 0.3f : fa;
  for (int key = 0; key < key_count; ++key) {
    Place p = key_place(key);
    // Drawn before the glyph so that it lies behind it. update_press() lights digit keys only;
    // delete shows its press by changing its icon.
    if (keypad_alpha[key] > 0)
      draw_centred(feedback_, p.x, p.y, grey, fa * static_cast<float>(keypad_alpha[key]));
    if (key == clear_key) {
      draw_centred(clear_icon_, p.x, p.y, blue, fa);
    } else if (key == delete_key) {
      draw_centred(delete_pressed_ ? delete_pressed_icon_ : delete_icon_, p.x, p.y, blue, fa);
    } else {
      std::string label(1, key == zero_key ? '0' : static_cast<char>('1' + key));
      r.draw_text(label, static_cast<float>(p.x), static_cast<float>(p.y), key_font_,
                  HAlign::centre, VAlign::middle, c_black, digit_alpha);
    }
  }
}

void show_pin_screen(const std::string& action) {
  App& a = app();
  if (pin_screen_exists()) {
    log_line("PIN SCREEN ALREADY EXISTS");
    return;
  }
  log_line("PIN screen requested: " + action);
  a.world.create<PinScreen>()->action_id = action;
}

// Works without a screen as well, hence the checks of `screen`. The mode decides whether the
// digits are saved or compared, and an unknown mode does nothing.
void pin_screen_action(const std::string& action, const std::string& digits) {
  App& a = app();
  PinScreen* screen = a.world.find<PinScreen>();
  if (action == "Initial-Setup" || action == "Change-PIN") {
    if (digits.size() == 4 && pin_record_save(digits)) {
      if (screen) screen->close();
      return;
    }
    if (screen) {
      // The entry is emptied here at once, unlike after a wrong PIN, where the digits stay until
      // the message is dismissed.
      screen->pin_number.clear();
      screen->can = 1;
      screen->entry_rejected();
    }
    show_dialog("message", "PIN Not Saved", "The PIN could not be saved. Please try again.");
    return;
  }
  if (action != "Continue") return;
  // Read afresh from the store, so the decision does not rest on the copy the screen holds for
  // display.
  PinRateLimit limit = PinRateLimit::load();
  std::time_t now = a.sys().now();
  limit.not_after(now);
  // Digits are not taken during a wait; an entry that still arrives then is not even compared.
  if (limit.seconds_left(now) > 0) {
    if (screen) {
      screen->pin_number.clear();
      screen->can = 1;
      screen->entry_rejected();
    }
    return;
  }
  if (digits.size() == 4 && pin_record_matches(digits)) {
    limit.reset();
    log_line("PIN accepted");
    if (screen) screen->close();
    return;
  }
  // Recorded before entry_rejected(), which loads the limit again, so that the screen can show the
  // new wait straight away.
  limit.record_wrong(now);
  log_line("Wrong PIN, " + std::to_string(limit.wrong()) + " in a row");
  if (int wait = PinRateLimit::wait_after(limit.wrong()); wait > 0)
    log_line("The next PIN is taken in " + std::to_string(wait) + " s");
  if (screen) screen->entry_rejected();
  show_dialog("message", "Wrong PIN", "Incorrect PIN. Please try again.", "", "pinMessage");
}

bool pin_screen_exists() { return app().world.exists<PinScreen>(); }
