#pragma once
#include <array>
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/colour.h"
#include "../platform/renderer.h"
#include "pin_rate_limit.h"

// The PIN lock screen: a title, four entry circles and a numeric pad over the whole screen, in
// one of three modes: "Initial-Setup" and "Change-PIN" save the PIN entered, "Continue" unlocks.
// While it exists it takes every touch; only the dialog is drawn above it.
class PinScreen : public Component, public LayoutSource {
 public:
  PinScreen() { depth = depth::pin; }
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  bool modal_layer() const override { return true; }
  void report_layout(LayoutReport& report) const override;

  // Timers: the mode's set-up one frame after creation, the finished entry handed to
  // `pin_screen_action` one frame after it was submitted, one step of the closing fade.
  static constexpr int setup_timer = 0, submit_timer = 1, fade_timer = 2;

  // The keys, in reading order: 1 to 9, then clear, 0 and delete.
  static constexpr int key_count = 12, clear_key = 9, zero_key = 10, delete_key = 11;

  std::string action_id = "Continue";
  std::string pin_number;
  int can = 1;
  int can_press = 1;
  int auto_can = 1;
  int fading = 0;
  std::string title_text = "Please enter PIN";
  Colour button_col = make_colour(21, 126, 251);
  Colour cancel_colour = make_colour(21, 126, 251);
  std::array<double, key_count> keypad_alpha{};
  double alpha = 1;

  // Starts the closing fade: keys are ignored from now on.
  void close();
  // After a rejected entry: "Save" blue again, BACK and the automatic submission allowed again;
  // the entry is emptied when the "Wrong PIN" message is dismissed.
  void entry_rejected();
  // The "Wrong PIN" message was dismissed: the entry empties and takes digits again.
  void wrong_pin_dismissed();
  // The wrong PINs in a row, as the store keeps them, read again after a try.
  void reload_limit() { limit_ = PinRateLimit::load(); }
  // Seconds until digits are accepted again after too many wrong PINs; 0 when they are.
  int wait_seconds() const;

  // Geometry, for drawing and for tests that press the keys.
  struct Place {
    double x, y;
  };
  Place key_place(int key) const;
  // Where a press takes a key: its cell of the pad, the keys' whole pitch each way.
  LayoutRect key_touch(int key) const;
  LayoutRect cancel_touch() const;
  LayoutRect save_touch() const;
  double key_reach() const { return k_; }
  Place cancel_place() const { return {cancel_x_ + cancel_w_ / 2, button_y_}; }
  Place save_place() const { return {save_x_ - save_w_ / 2, button_y_}; }
  Place circle_place(int n) const;
  bool cancel_active() const;
  bool save_shown() const { return action_id == "Initial-Setup" || action_id == "Change-PIN"; }

 private:
  void layout();
  void set_up_mode();
  void submit();
  void update_buttons_held();
  void update_release();
  void update_press();
  void update_back_key();
  int key_at(double px, double py) const;
  bool on_cancel(double px, double py) const;
  bool on_save(double px, double py) const;
  void draw_buttons(float fa) const;
  void draw_circles(float fa) const;
  void draw_keypad(float fa) const;

  std::string submitted_;
  int delete_pressed_ = 0;
  PinRateLimit limit_;

  Font title_font_, key_font_;
  double k_ = 0;
  double title_y_ = 0, button_y_ = 0, button_pad_ = 0;
  double cancel_x_ = 0, cancel_w_ = 0, save_x_ = 0, save_w_ = 0, button_h_ = 0;
  double circle_y_ = 0, circle_step_ = 0, circle_d_ = 0;
  double wait_y_ = 0;
  // The middle of the title, circles and wait text; the pad's left edge, width, first row and
  // row pitch. In landscape the pad stands beside the title, on the right half.
  double centre_x_ = 0, pad_x_ = 0, pad_w_ = 0, pad_top_ = 0, pad_pitch_ = 0;
  ImageRef disc_, ring_, feedback_, clear_icon_, delete_icon_, delete_pressed_icon_;
};

// Opens the PIN screen in a mode: "Initial-Setup", "Continue" or "Change-PIN". A second screen is
// refused (and logged).
void show_pin_screen(const std::string& action);

// Carries out a finished entry of four digits in a mode: saves the PIN, or unlocks when it is the
// stored one and raises the "Wrong PIN" message when it is not.
void pin_screen_action(const std::string& action, const std::string& digits);

bool pin_screen_exists();
