#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "library/search_bar.h"
#include "library/search_field.h"

// Where the device's own keyboard stands in for the drawn one (the browser on a phone), the app
// draws no keyboard and takes no touches for it: the platform reports the height. Putting
// Android's keyboard away ends the field, as the drawn keyboard's hide key does.

namespace {

// The drawn keyboard's background on Android.
bool keyboard_grey(Rgba p) { return p.r == 232 && p.g == 234 && p.b == 237; }

struct Typing {
  AppHarness h;
  SearchBar* bar = nullptr;

  explicit Typing(bool device_keyboard) : h(android()) {
    h.app().keyboard.device_keyboard = device_keyboard;
    h.frames(3);
    bar = h.app().world.find<SearchBar>();
  }
  static HarnessOptions android() {
    HarnessOptions o;
    o.device = DeviceKind::android;
    return o;
  }
  void open_search() {
    h.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
    h.frames(2);
  }
  SearchField* field() { return h.app().world.find<SearchField>(); }
};

TEST(DeviceKeyboard, TheDrawnKeyboardStaysAwayAndLeavesTheHeightToThePlatform) {
  for (bool device_keyboard : {false, true}) {
    SCOPED_TRACE(device_keyboard ? "device keyboard" : "drawn keyboard");
    Typing t(device_keyboard);
    App& a = t.h.app();
    t.open_search();
    ASSERT_TRUE(a.keyboard.visible);
    Rgba bottom = t.h.pixel(3, a.screen.h - 3);
    EXPECT_EQ(keyboard_grey(bottom), !device_keyboard);
    EXPECT_EQ(a.keyboard.height > 0, !device_keyboard);
    // A tap where the drawn keyboard's keys are: the drawn keyboard types a letter; with the
    // device's own the tap is the library's, outside the field, which ends it with nothing typed.
    t.h.tap(a.screen.w * 0.1f, a.screen.h - a.screen.h * 0.34f * 0.6f);
    SearchField* f = t.field();
    if (device_keyboard)
      EXPECT_TRUE(f == nullptr || (f->text.empty() && !f->active));
    else
      EXPECT_TRUE(f != nullptr && f->text.size() == 1 && f->active);
  }
}

TEST(DeviceKeyboard, PuttingTheKeyboardAwayEndsTheFieldOnAndroid) {
  Typing t(true);
  App& a = t.h.app();
  t.open_search();
  t.h.type("town-1/");
  ASSERT_NE(t.field(), nullptr);
  EXPECT_EQ(t.field()->text, "town-1/");
  ASSERT_TRUE(t.field()->active);
  t.h.keyboard_put_away();
  EXPECT_FALSE(a.keyboard.visible);
  ASSERT_NE(t.field(), nullptr);
  EXPECT_FALSE(t.field()->active);
  EXPECT_EQ(t.field()->text, "town-1/");
}

}  // namespace
