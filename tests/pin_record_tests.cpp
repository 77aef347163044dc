#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include "pin_fixture.h"
#include "platform/files.h"
#include "settings/pin_rate_limit.h"

namespace {

// A stored entry in one of its forms and an entry typed on the unlocking screen.
struct MatchCase {
  const char* name;
  enum class Form { hashed, number, digit_text, empty } form;
  const char* stored_pin;  // the PIN the entry was made from
  const char* typed;
  bool unlocks;
};

[[maybe_unused]] void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class PinMatching : public PinTest, public ::testing::WithParamInterface<MatchCase> {
 protected:
  Cell entry_for(const MatchCase& c) {
    switch (c.form) {
      case MatchCase::Form::hashed: return password::hash(c.stored_pin);
      case MatchCase::Form::number: return std::stod(c.stored_pin);
      case MatchCase::Form::digit_text: return std::to_string(std::stoi(c.stored_pin));
      case MatchCase::Form::empty: return std::string();
    }
    return std::string();
  }
};

TEST_P(PinMatching, UnlocksOnlyTheStoredPin) {
  const MatchCase& c = GetParam();
  store_pin(entry_for(c), 1, 1);
  Cell before = stored_entry();
  open("Continue");
  enter(c.typed);
  settle();
  EXPECT_EQ(pin() == nullptr, c.unlocks);
  EXPECT_EQ(dialog() != nullptr, !c.unlocks);
  Cell after = stored_entry();
  if (!c.unlocks) {
    EXPECT_EQ(after, before);
    return;
  }
  // After the first unlock the store holds the PIN hashed, whatever form it had.
  const std::string* text = std::get_if<std::string>(&after);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(password::is_hash(*text));
  EXPECT_TRUE(password::verify(*text, c.typed));
  if (c.form == MatchCase::Form::hashed) {
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, PinMatching,
    ::testing::Values(
        MatchCase{"hashed_right", MatchCase::Form::hashed, "0815", "0815", true},
        MatchCase{"hashed_without_its_zero", MatchCase::Form::hashed, "0815", "8150", false},
        MatchCase{"hashed_wrong", MatchCase::Form::hashed, "0815", "0816", false},
        MatchCase{"number_lost_its_leading_zero", MatchCase::Form::number, "0815", "0815", true},
        MatchCase{"number_lost_three_zeros", MatchCase::Form::number, "0007", "0007", true},
        MatchCase{"number_zero", MatchCase::Form::number, "0000", "0000", true},
        MatchCase{"number_full", MatchCase::Form::number, "4096", "4096", true},
        MatchCase{"number_shifted_digits", MatchCase::Form::number, "0815", "8150", false},
        MatchCase{"number_wrong", MatchCase::Form::number, "4096", "4097", false},
        MatchCase{"number_written_as_text", MatchCase::Form::digit_text, "0815", "0815", true},
        MatchCase{"empty_entry_matches_nothing", MatchCase::Form::empty, "0000", "0000", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PinTest, ARewrittenNumericPinUnlocksAfterARelaunch) {
  store_pin(815.0, 1, 1);
  pack_installed();
  relaunch();
  ASSERT_NE(pin(), nullptr);
  enter("0815");
  settle();
  ASSERT_EQ(pin(), nullptr);
  EXPECT_TRUE(logged("PIN record rewritten in hashed form"));
  relaunch();
  ASSERT_NE(pin(), nullptr);
  ASSERT_TRUE(password::is_hash(std::get<std::string>(a().settings.pin_record.at("PIN"))));
  enter("0815");
  settle();
  EXPECT_EQ(pin(), nullptr);
}

// Everything a user does with PINs, and then every file the app keeps and its log: none holds
// the digits. The hashed entry is taken out first, since its random text may hold any four
// digits by chance.
TEST_F(PinTest, ThePinIsNeverLoggedOrStoredInClear) {
  const char* const pins[] = {"0815", "0927", "0364"};
  store_pin(std::string(), 1, 0);
  open("Initial-Setup");
  enter(pins[0]);
  tap_save();
  settle();
  ASSERT_EQ(pin(), nullptr);
  pack_installed();
  relaunch();
  wrong_try(pins[2]);
  enter(pins[0]);
  settle();
  ASSERT_EQ(pin(), nullptr);
  open("Change-PIN");
  enter(pins[1]);
  tap_save();
  settle();
  ASSERT_EQ(pin(), nullptr);
  relaunch();
  enter(pins[1]);
  settle();
  ASSERT_EQ(pin(), nullptr);

  const std::regex hashed(R"(\$argon2id\$[^"]*)");
  std::string log = earlier_logs + a().log.text;
  for (const auto& f : std::filesystem::recursive_directory_iterator(h.data_dir())) {
    if (!f.is_regular_file()) continue;
    std::string text;
    files::read_text(f.path().string(), text);
    text = std::regex_replace(text, hashed, "");
    for (const char* p : pins) EXPECT_EQ(text.find(p), std::string::npos) << f.path() << " " << p;
  }
  for (const char* p : pins) EXPECT_EQ(log.find(p), std::string::npos) << "log: " << p;
  EXPECT_TRUE(logged("PIN accepted"));
}

// The wait each count of wrong PINs in a row imposes on the next try.
struct WaitCase {
  int wrong, seconds;
};

[[maybe_unused]] void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.wrong << " wrong"; }

class PinWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(PinWaits, DoublesFromThirtySecondsToFifteenMinutes) {
  EXPECT_EQ(PinRateLimit::wait_after(GetParam().wrong), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(All, PinWaits,
                         ::testing::Values(WaitCase{0, 0}, WaitCase{4, 0}, WaitCase{5, 30},
                                           WaitCase{6, 60}, WaitCase{7, 120}, WaitCase{9, 480},
                                           WaitCase{10, 900}, WaitCase{11, 900},
                                           WaitCase{1000, 900}),
                         [](const auto& p) { return "after_" + std::to_string(p.param.wrong); });

class PinRateLimitTest : public PinTest {
 protected:
  // The wait as the screen draws it, read from the pixels of its line.
  bool wait_drawn() {
    return ink(a().screen.w / 2.0, a().screen.h * 0.48, a().screen.w * 0.3, 6) > 0;
  }
};

TEST_F(PinRateLimitTest, WrongPinsWaitAcrossARelaunch) {
  store_pin(password::hash("2468"), 1, 1);
  pack_installed();
  relaunch();
  for (int i = 0; i < 4; ++i) wrong_try("1111");
  EXPECT_FALSE(wait_drawn());
  wrong_try("1111");
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(store_open().read_real("data", "PIN_wrong_tries", 0), 5);
  // The sixth try is not taken: the digits wait, and the screen says how long.
  EXPECT_EQ(pin()->wait_seconds(), 30);
  EXPECT_TRUE(wait_drawn());
  enter("2468");
  settle();
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->pin_number, "");
  EXPECT_EQ(dialog(), nullptr);

  // A restart does not shorten it.
  clock += 10;
  relaunch();
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 20);
  EXPECT_TRUE(wait_drawn());
  enter("2468");
  settle();
  ASSERT_NE(pin(), nullptr);

  // Once it has passed, a further wrong PIN doubles the wait.
  clock += 20;
  h.frames(1);
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 0);
  EXPECT_FALSE(wait_drawn());
  wrong_try("1111");
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 60);
  EXPECT_TRUE(logged("The next PIN is taken in 60 s"));

  // The right PIN after the wait unlocks and forgets the count, also for the next launch.
  clock += 60;
  h.frames(1);
  enter("2468");
  settle();
  EXPECT_EQ(pin(), nullptr);
  EXPECT_EQ(store_open().read_real("data", "PIN_wrong_tries", -1), 0);
  relaunch();
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 0);
}

TEST_F(PinRateLimitTest, AClockSetBackNeverLengthensTheWait) {
  store_pin(password::hash("2468"), 1, 1);
  pack_installed();
  relaunch();
  for (int i = 0; i < 5; ++i) wrong_try("1111");
  clock -= 86400;
  h.frames(1);
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 30);
  // The last try, now a day ahead of the clock, counts as made when the clock went back: the
  // wait runs out as the clock goes on, also across a relaunch.
  clock += 10;
  h.frames(1);
  EXPECT_EQ(pin()->wait_seconds(), 20);
  relaunch();
  ASSERT_NE(pin(), nullptr);
  EXPECT_EQ(pin()->wait_seconds(), 20);
  clock += 20;
  h.frames(1);
  EXPECT_EQ(pin()->wait_seconds(), 0);
  enter("2468");
  settle();
  EXPECT_EQ(pin(), nullptr) << "the right PIN is taken";
}

TEST_F(PinRateLimitTest, ALastTryStoredInTheFutureCountsAsNow) {
  store_pin(password::hash("2468"), 1, 1);
  pack_installed();
  store_save_key("data", "PIN_wrong_tries", 5.0);
  store_save_key("data", "PIN_last_try", static_cast<double>(clock + 3600));
  relaunch();
  ASSERT_NE(pin(), nullptr);
  h.frames(1);
  EXPECT_EQ(pin()->wait_seconds(), 30);
  EXPECT_EQ(store_open().read_real("data", "PIN_last_try", 0), static_cast<double>(clock));
  clock += 30;
  h.frames(1);
  EXPECT_EQ(pin()->wait_seconds(), 0);
}

TEST(PinWaitText, MinutesAndSeconds) {
  EXPECT_EQ(pin_wait_text(30), "Try again in 0:30");
  EXPECT_EQ(pin_wait_text(65), "Try again in 1:05");
  EXPECT_EQ(pin_wait_text(900), "Try again in 15:00");
}

}  // namespace
