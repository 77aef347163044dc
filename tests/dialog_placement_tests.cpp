#include <gtest/gtest.h>

#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "dialogs/show_dialog.h"
#include "harness.h"

// A dialog lies wholly on the screen and above the keyboard. On a screen too short for that it
// keeps its buttons in view above the keyboard and its body scrolls under the finger.

namespace {

struct Screen {
  const char* name;
  int width, height;
  const char* style;
};

std::ostream& operator<<(std::ostream& o, const Screen& s) { return o << s.name; }

struct Room {
  double top, bottom;  // the part of the screen free of the status bar and the keyboard
};

Room room_of(App& a) {
  double bottom = a.keyboard.visible ? a.screen.h - a.keyboard.height : a.screen.h;
  return {a.screen.status_bar_h, bottom};
}

struct DialogPlacement : ::testing::TestWithParam<Screen> {
  std::unique_ptr<AppHarness> h;
  Dialog* d = nullptr;
  void open(const Screen& s) {
    HarnessOptions o;
    o.device = DeviceKind::android;
    o.width = s.width, o.height = s.height;
    h = std::make_unique<AppHarness>(o);
    h->frames(3);
    show_dialog(s.style, "Enter Password", "This URL requires a password:", "", "url_password_1");
    h->frames(15);
    d = h->app().world.find<Dialog>();
    ASSERT_NE(d, nullptr);
  }
  // The whole dialog, buttons included, inside the room and across the screen.
  void expect_inside(const char* when) {
    App& a = h->app();
    Room room = room_of(a);
    EXPECT_GE(d->x, 0) << when;
    EXPECT_LE(d->x + d->body_width, a.screen.w) << when;
    EXPECT_GE(d->y, room.top) << when;
    EXPECT_EQ(d->button_row_top(), d->y + d->body_height) << when;
    EXPECT_LE(d->button_row_top() + d->button_height, room.bottom) << when;
    if (auto* f = d->field()) {
      EXPECT_GE(f->y, d->y) << when;
      EXPECT_LE(f->y + f->height, d->button_row_top()) << when;
      EXPECT_GE(f->x, d->x) << when;
      EXPECT_LE(f->clear_x + f->clear_size / 2, d->x + d->body_width) << when;
    }
  }
};

TEST_P(DialogPlacement, LiesOnTheScreenAboveTheKeyboard) {
  const Screen& s = GetParam();
  open(s);
  App& a = h->app();
  bool input = std::string(s.style) == "input";
  ASSERT_EQ(a.keyboard.visible, input);
  expect_inside("as it opens");
  if (!input) return;
  // With the keyboard gone (the return key) the dialog moves down and stays on the screen.
  h->key("return");
  h->frames(3);
  ASSERT_FALSE(a.keyboard.visible);
  expect_inside("with the keyboard hidden");
  // Its buttons answer where they are drawn.
  h->tap(static_cast<float>(d->x + d->body_width * 0.75),
         static_cast<float>(d->button_row_top() + d->button_height / 2));
  h->frames(2);
  EXPECT_TRUE(d->closing());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DialogPlacement,
    ::testing::Values(Screen{"input_tablet_landscape_960x540", 960, 540, "input"},
                      Screen{"input_phone_540x960", 540, 960, "input"},
                      Screen{"input_ios_size_1242x2208", 1242, 2208, "input"},
                      Screen{"question_tablet_landscape_960x540", 960, 540, "question"},
                      Screen{"message_short_960x320", 960, 320, "message"}),
    [](const auto& p) { return std::string(p.param.name); });

// The input dialog at 960 x 320 with the keyboard up: too short for the whole dialog.
TEST(DialogOnAShortScreen, KeepsItsButtonsAndItsFieldAboveTheKeyboard) {
  HarnessOptions o;
  o.device = DeviceKind::android;
  o.width = 960, o.height = 320;
  AppHarness h(o);
  h.frames(3);
  show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1");
  h.frames(15);
  App& a = h.app();
  auto* d = a.world.find<Dialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(a.keyboard.visible);
  Room room = room_of(a);
  double row = d->button_row_top();
  EXPECT_GE(row, room.top);
  EXPECT_LE(row + d->button_height, room.bottom);
  ASSERT_TRUE(d->scrolls());
  EXPECT_LT(d->y, d->body_window_top()) << "the body's top is cut off";
  EXPECT_EQ(d->y + d->body_height, row) << "the body's bottom meets the buttons";
  // The field the keyboard types into is in view.
  auto* f = d->field();
  ASSERT_NE(f, nullptr);
  EXPECT_GE(f->y, d->body_window_top());
  EXPECT_LE(f->y + f->height, row);

  // A tap on the body leaves the field; without the keyboard the whole dialog fits.
  h.tap(static_cast<float>(d->x + 10), static_cast<float>(row - 5));
  h.frames(3);
  ASSERT_FALSE(a.keyboard.visible);
  EXPECT_FALSE(d->scrolls());
  EXPECT_GE(d->y, room.top);
  EXPECT_LE(d->button_row_top() + d->button_height, a.screen.h);
  EXPECT_LE(f->y + f->height, d->button_row_top());
  EXPECT_FALSE(d->closing());
}

// A question on a screen 150 pixels high: the body scrolls under the finger above the buttons.
TEST(DialogOnAShortScreen, ScrollsItsBodyAboveItsButtons) {
  HarnessOptions o;
  o.device = DeviceKind::android;
  o.width = 800, o.height = 150;
  AppHarness h(o);
  h.frames(3);
  show_dialog("question", "Delete All?",
              "Are you sure you want to delete everything? This action cannot be undone.", "",
              "deleteAll", "", "right");
  h.frames(15);
  App& a = h.app();
  auto* d = a.world.find<Dialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->scrolls());
  double row = d->button_row_top();
  EXPECT_LE(row + d->button_height, a.screen.h);
  EXPECT_GE(row, 0);
  EXPECT_EQ(d->y, d->body_window_top()) << "it opens with its title in view";

  // Drag the body up: its lower part comes into view, the buttons stay and answer nothing.
  float x = static_cast<float>(d->x + 10);
  h.drag(x, static_cast<float>(row - 3), x, static_cast<float>(d->body_window_top() + 1), 8);
  h.frames(2);
  EXPECT_LT(d->y, d->body_window_top());
  EXPECT_EQ(d->button_row_top(), row);
  EXPECT_FALSE(d->closing());
  // Nothing of the body is drawn over the buttons: no black text in their row (inside its
  // rounded corners).
  int inset = static_cast<int>(d->button_height / 2);
  for (int y = static_cast<int>(row) + 2; y < static_cast<int>(row + d->button_height) - 2; ++y)
    for (int px = static_cast<int>(d->x) + inset;
         px < static_cast<int>(d->x + d->body_width) - inset; px += 2) {
      Rgba p = h.pixel(px, y);
      ASSERT_FALSE(p.r < 90 && p.g < 90 && p.b < 90)
          << "body text over the buttons at " << px << "," << y;
    }
  // The buttons still answer a tap.
  h.tap(static_cast<float>(d->x + d->body_width * 0.25),
        static_cast<float>(row + d->button_height / 2));
  h.frames(1);
  EXPECT_TRUE(d->closing());
}

}  // namespace
