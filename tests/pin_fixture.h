#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "core/store.h"
#include "dialogs/dialog.h"
#include "harness.h"
#include "platform/password_hash.h"
#include "settings/pin_screen.h"

// The app on its demo catalogue with a PIN screen opened the way its callers open it, and helpers
// that press its keys and buttons as a finger does.
class PinTest : public ::testing::Test {
 protected:
  AppHarness h;
  std::time_t clock = 1'000'000'000;

  App& a() { return h.app(); }
  PinScreen* pin() { return a().world.find<PinScreen>(); }

  void SetUp() override {
    use_test_clock();
    h.frames(3);
  }
  // Every launch gets the test's clock again: a relaunch makes a new platform.
  void use_test_clock() {
    a().sys().now = [this] { return clock; };
  }
  // The logs of the launches before the current one.
  std::string earlier_logs;
  void relaunch() {
    earlier_logs += a().log.text;
    h.relaunch();
    use_test_clock();
    h.frames(3);
  }

  // The stored PIN record and flags, in memory and in the store, as an earlier run left them.
  void store_pin(const Cell& entry, int mandatory = 0, int have_set = 1) {
    a().settings.pin_record = KeyValueMap{{"PIN", entry}};
    a().settings.pin_required = mandatory;
    a().settings.pin_is_set = have_set;
    KeyFile& kf = store_open();
    kf.write_real("data", "mandatory_PIN", mandatory);
    kf.write_real("data", "have_set_PIN", have_set);
    kf.write_string("data", "PIN", map_write(a().settings.pin_record));
    store_close(kf);
  }
  // A pack is installed, so that the library asks for the PIN at the next launch.
  void pack_installed() { store_save_key("data", "mapsDownloaded", 1.0); }
  // The entry as the store file holds it.
  Cell stored_entry() {
    KeyValueMap m;
    map_read(store_open().read_string("data", "PIN", ""), m);
    return m.count("PIN") ? m["PIN"] : Cell(std::string("missing"));
  }

  PinScreen* open(const std::string& mode) {
    show_pin_screen(mode);
    h.frames(2);
    return pin();
  }

  static int key_of(char digit) { return digit == '0' ? PinScreen::zero_key : digit - '1'; }
  void press_key(int key) {
    auto p = pin()->key_place(key);
    h.tap(static_cast<float>(p.x), static_cast<float>(p.y));
  }
  void enter(const std::string& digits) {
    for (char c : digits) press_key(key_of(c));
  }
  void tap_at(PinScreen::Place p) { h.tap(static_cast<float>(p.x), static_cast<float>(p.y)); }
  void tap_save() { tap_at(pin()->save_place()); }
  void tap_cancel() { tap_at(pin()->cancel_place()); }

  // Lets the entry be compared and the screen fade away (or the message fade in).
  void settle() { h.frames(14); }

  Dialog* dialog() { return a().world.find<Dialog>(); }
  // "Ok" on the message, once it takes presses; then its fade-out.
  void dismiss_dialog() {
    Dialog* d = dialog();
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 20 && d->can_press != 1; ++i) h.frames(1);
    h.tap(static_cast<float>(d->x + d->body_width / 2),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
    h.frames(12);
    ASSERT_EQ(dialog(), nullptr);
  }

  // Types a PIN in "Continue" mode and dismisses the "Wrong PIN" message it raises.
  void wrong_try(const std::string& digits) {
    enter(digits);
    settle();
    ASSERT_NE(dialog(), nullptr) << "no message after " << digits;
    EXPECT_EQ(dialog()->body_title, "Wrong PIN");
    dismiss_dialog();
  }

  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }

  // Pixels in a rectangle that are not the screen's white: whether something is drawn there.
  int ink(double cx, double cy, double half_w, double half_h) {
    int n = 0;
    for (int y = static_cast<int>(cy - half_h); y <= static_cast<int>(cy + half_h); ++y)
      for (int x = static_cast<int>(cx - half_w); x <= static_cast<int>(cx + half_w); ++x) {
        Rgba p = h.pixel(x, y);
        if (p.r < 235 || p.g < 235 || p.b < 235) ++n;
      }
    return n;
  }
};
