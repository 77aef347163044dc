#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/modal_layers.h"
#include "pin_fixture.h"
#include "settings/settings_sheet.h"

namespace {

// One way the screen is opened: the mode and the stored flags, and what it offers then.
struct ModeCase {
  const char* name;
  const char* mode;
  int mandatory, have_set;
  const char* title;
  bool save, cancel;
};

[[maybe_unused]] void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class PinModes : public PinTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PinModes, TitleAndButtons) {
  const ModeCase& c = GetParam();
  store_pin(std::string(), c.mandatory, c.have_set);
  show_pin_screen(c.mode);
  // The frame of the opening shows the unlocking title; the mode's own comes one frame later.
  EXPECT_EQ(pin()->title_text, "Please enter PIN");
  h.frames(1);
  EXPECT_EQ(pin()->title_text, c.title);
  EXPECT_EQ(pin()->save_shown(), c.save);
  EXPECT_EQ(pin()->cancel_active(), c.cancel);
  EXPECT_EQ(a().input_gate.free, 0);
  // What is drawn: a label where a button is offered, plain white where none is.
  auto save = pin()->save_place(), cancel = pin()->cancel_place();
  EXPECT_EQ(ink(save.x, save.y, 20, 8) > 0, c.save);
  EXPECT_EQ(ink(cancel.x, cancel.y, 30, 8) > 0, c.cancel);
}

INSTANTIATE_TEST_SUITE_P(
    All, PinModes,
    ::testing::Values(
        ModeCase{"setup_chosen_by_the_user", "Initial-Setup", 0, 0, "Please set up a new PIN", true,
                 true},
        ModeCase{"setup_demanded_by_the_pack", "Initial-Setup", 1, 0, "Please set up a new PIN",
                 true, false},
        ModeCase{"change_demanded", "Change-PIN", 1, 1, "Please enter new PIN", true, true},
        ModeCase{"change_chosen", "Change-PIN", 0, 1, "Please enter new PIN", true, true},
        ModeCase{"unlock", "Continue", 0, 1, "Please enter PIN", false, false},
        ModeCase{"unlock_demanded", "Continue", 1, 1, "Please enter PIN", false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A finger on the buttons and keys, in one mode, and what the screen and the store show after.
struct ButtonCase {
  const char* name;
  const char* mode;
  const char* typed;
  enum class Then { save, cancel, nothing } then;
  bool screen_left;       // the screen has gone
  bool pin_is_the_typed;  // the stored PIN is now the typed one
};

[[maybe_unused]] void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class PinButtons : public PinTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PinButtons, Outcome) {
  const ButtonCase& c = GetParam();
  const std::string old_pin = "5555";
  bool had_pin = std::string(c.mode) != "Initial-Setup";
  store_pin(had_pin ? Cell(password::hash(old_pin)) : Cell(std::string()), 0, had_pin);
  open(c.mode);
  enter(c.typed);
  if (c.then == ButtonCase::Then::save) tap_save();
  if (c.then == ButtonCase::Then::cancel) tap_cancel();
  settle();
  EXPECT_EQ(pin() == nullptr, c.screen_left);
  EXPECT_EQ(dialog(), nullptr);
  if (c.screen_left) {
    EXPECT_EQ(a().input_gate.free, 1);
  }
  Cell entry = stored_entry();
  const std::string* text = std::get_if<std::string>(&entry);
  ASSERT_NE(text, nullptr);
  if (c.pin_is_the_typed) {
    EXPECT_TRUE(password::verify(*text, c.typed));
    EXPECT_EQ(a().settings.pin_is_set, 1);
    EXPECT_EQ(store_open().read_real("data", "have_set_PIN", 0), 1);
  } else if (had_pin) {
    EXPECT_TRUE(password::verify(*text, old_pin));
  } else {
    EXPECT_EQ(*text, "");
    EXPECT_EQ(a().settings.pin_is_set, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, PinButtons,
    ::testing::Values(ButtonCase{"setup_save_stores_it_hashed", "Initial-Setup", "0815",
                                 ButtonCase::Then::save, true, true},
                      ButtonCase{"setup_save_with_three_digits_does_nothing", "Initial-Setup",
                                 "081", ButtonCase::Then::save, false, false},
                      ButtonCase{"setup_four_digits_wait_for_save", "Initial-Setup", "0815",
                                 ButtonCase::Then::nothing, false, false},
                      ButtonCase{"setup_cancel_changes_nothing", "Initial-Setup", "0815",
                                 ButtonCase::Then::cancel, true, false},
                      ButtonCase{"change_save_replaces_it", "Change-PIN", "2468",
                                 ButtonCase::Then::save, true, true},
                      ButtonCase{"change_cancel_keeps_the_old", "Change-PIN", "2468",
                                 ButtonCase::Then::cancel, true, false},
                      ButtonCase{"unlock_fourth_digit_submits", "Continue", "5555",
                                 ButtonCase::Then::nothing, true, false},
                      ButtonCase{"unlock_has_no_cancel", "Continue", "55", ButtonCase::Then::cancel,
                                 false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PinTest, KeysEditTheEntryAndNeverTakeAFifthDigit) {
  store_pin(std::string(), 0, 0);
  open("Initial-Setup");
  enter("12345");
  EXPECT_EQ(pin()->pin_number, "1234");
  // The clear key works after four digits; the delete key takes one digit.
  press_key(PinScreen::clear_key);
  EXPECT_EQ(pin()->pin_number, "");
  enter("907");
  press_key(PinScreen::delete_key);
  EXPECT_EQ(pin()->pin_number, "90");
  enter("12");
  EXPECT_EQ(pin()->pin_number, "9012");
  press_key(PinScreen::delete_key);
  enter("3");
  EXPECT_EQ(pin()->pin_number, "9013");
}

TEST_F(PinTest, PressesShowFeedbackAndFilledCircles) {
  store_pin(std::string(), 0, 0);
  open("Initial-Setup");
  auto five = pin()->key_place(4);
  h.down(0, static_cast<float>(five.x), static_cast<float>(five.y));
  h.frames(1);
  // The grey disc under the key's label, at full opacity on the press.
  Rgba disc =
      h.pixel(static_cast<int>(five.x - pin()->key_reach() * 0.35), static_cast<int>(five.y));
  EXPECT_NEAR(disc.r, 192, 24);
  EXPECT_EQ(disc.r, disc.b);
  h.up(0);
  h.frames(12);
  Rgba faded =
      h.pixel(static_cast<int>(five.x - pin()->key_reach() * 0.35), static_cast<int>(five.y));
  EXPECT_EQ(faded.r, 255);
  // One circle filled blue, the next white inside its blue ring.
  auto first = pin()->circle_place(0), second = pin()->circle_place(1);
  Rgba filled = h.pixel(static_cast<int>(first.x), static_cast<int>(first.y));
  Rgba empty = h.pixel(static_cast<int>(second.x), static_cast<int>(second.y));
  EXPECT_NEAR(filled.r, 21, 4);
  EXPECT_NEAR(filled.b, 251, 4);
  EXPECT_EQ(empty.r, 255);
}

// BACK removes the last digit and never closes the screen, in every mode; with a message up it
// does nothing.
class PinBackKey : public PinTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PinBackKey, RemovesTheLastDigitOnly) {
  store_pin(password::hash("5555"), 1, 1);
  open(GetParam());
  enter("12");
  h.back();
  EXPECT_EQ(pin()->pin_number, "1");
  h.back();
  h.back();
  h.frames(20);
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->pin_number, "");
  EXPECT_EQ(pin()->fading, 0);
}

INSTANTIATE_TEST_SUITE_P(All, PinBackKey,
                         ::testing::Values("Initial-Setup", "Change-PIN", "Continue"),
                         [](const auto& p) {
                           std::string s = p.param;
                           for (char& ch : s)
                             if (ch == '-') ch = '_';
                           return s;
                         });

TEST_F(PinTest, WrongPinMessageHoldsTheKeysUntilOk) {
  store_pin(password::hash("5555"), 1, 1);
  open("Continue");
  enter("1234");
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->body_text, "Incorrect PIN. Please try again.");
  EXPECT_EQ(dialog()->action_id, "pinMessage");
  ASSERT_NE(pin(), nullptr);
  // While the message is up, neither the keys nor BACK change the entry.
  auto one = pin()->key_place(0);
  h.down(0, static_cast<float>(one.x), static_cast<float>(one.y));
  h.frames(1);
  h.up(0);
  h.frames(1);
  h.back();
  EXPECT_EQ(pin()->pin_number, "1234");
  dismiss_dialog();
  EXPECT_EQ(pin()->pin_number, "");
  enter("5555");
  settle();
  EXPECT_EQ(pin(), nullptr);
  EXPECT_EQ(a().input_gate.free, 1);
}

TEST_F(PinTest, ASecondScreenIsRefused) {
  store_pin(password::hash("5555"), 0, 1);
  open("Continue");
  show_pin_screen("Change-PIN");
  h.frames(2);
  EXPECT_EQ(a().world.all<PinScreen>().size(), 1u);
  EXPECT_EQ(pin()->action_id, "Continue");
  EXPECT_TRUE(logged("PIN SCREEN ALREADY EXISTS"));
}

TEST_F(PinTest, StandsAboveTheSettingsAndScreensAndBelowTheDialog) {
  open("Continue");
  EXPECT_LT(pin()->depth, depth::settings);
  EXPECT_LT(pin()->depth, depth::screens);
  EXPECT_GT(pin()->depth, depth::dialog);
  EXPECT_TRUE(modal_layer_up());
  // It covers the library: the first demo box's place is white.
  Rgba p = h.pixel(20, 260);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 255);
}

TEST_F(PinTest, ClosingOverTheOpenSettingsLeavesTheGateShut) {
  store_pin(password::hash("5555"), 0, 1);
  a().world.create<SettingsSheet>()->sheet_state = "Shown";
  open("Continue");
  enter("5555");
  settle();
  EXPECT_EQ(pin(), nullptr);
  EXPECT_EQ(a().input_gate.free, 0);
}

TEST_F(PinTest, TheClosingFadeTakesTenFrames) {
  store_pin(std::string(), 0, 0);
  open("Initial-Setup");
  enter("4321");
  tap_cancel();
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->fading, 1);
  h.frames(9);
  ASSERT_NE(pin(), nullptr);
  EXPECT_GT(pin()->alpha, 0);
  h.frames(2);
  EXPECT_EQ(pin(), nullptr);
}

// The library asks for the PIN when it is created and when the app comes back from the
// background: the mode by the stored flags, none without a pack.
struct EntryCase {
  const char* name;
  int maps_downloaded, mandatory, have_set;
  const char* mode;  // "" for no PIN screen
};

[[maybe_unused]] void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PinOnEntry : public PinTest, public ::testing::WithParamInterface<EntryCase> {
 protected:
  void arrange() {
    const EntryCase& c = GetParam();
    store_pin(c.have_set ? Cell(password::hash("5555")) : Cell(std::string()), c.mandatory,
              c.have_set);
    store_save_key("data", "mapsDownloaded", static_cast<double>(c.maps_downloaded));
  }
  void expect_mode() {
    const char* mode = GetParam().mode;
    if (*mode) {
      ASSERT_NE(pin(), nullptr);
      EXPECT_EQ(pin()->action_id, mode);
    } else {
      EXPECT_EQ(pin(), nullptr);
    }
  }
};

TEST_P(PinOnEntry, AtStart) {
  arrange();
  relaunch();
  expect_mode();
}

TEST_P(PinOnEntry, OnResume) {
  arrange();
  relaunch();
  if (auto* p = pin()) a().world.destroy(p);
  h.frames(1);
  a().events.push(Event{EventKind::resume});
  h.frames(2);
  expect_mode();
  // A second return while the screen is up opens no other.
  a().events.push(Event{EventKind::resume});
  h.frames(2);
  EXPECT_LE(a().world.all<PinScreen>().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    All, PinOnEntry,
    ::testing::Values(EntryCase{"no_pack_never_asks", 0, 1, 1, ""},
                      EntryCase{"demanded_not_set_asks_for_setup", 1, 1, 0, "Initial-Setup"},
                      EntryCase{"demanded_and_set_unlocks", 1, 1, 1, "Continue"},
                      EntryCase{"chosen_and_set_unlocks", 1, 0, 1, "Continue"},
                      EntryCase{"neither_asks_nothing", 1, 0, 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
