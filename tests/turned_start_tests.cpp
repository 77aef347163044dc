// The browser starts the app again when the phone turns (a page draws at the size it started
// with). Such a start of an unlocked app is no return to it: the PIN screen stays away and the
// map that was open opens again. Any other start, and an in-app restart after it, asks for the PIN.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "platform/key_file.h"
#include "platform/password_hash.h"

namespace {

struct TurnedCase {
  const char* name;
  std::optional<int> turned_with_map;
  bool pin_screen;
  int map_row;  // the map open after the start, -1: none
};
[[maybe_unused]] void PrintTo(const TurnedCase& c, std::ostream* os) { *os << c.name; }

class TurnedStart : public ::testing::TestWithParam<TurnedCase> {
 protected:
  // The demo maps of the first start, kept as an installed pack behind a PIN.
  void SetUp() override {
    h.frames(2);
    save_catalogue();
    store_save_key("data", "mapsDownloaded", 1.0);
    store_save_key("data", "have_set_PIN", 1.0);
    store_save_key("data", "PIN", map_write(KeyValueMap{{"PIN", password::hash("2468")}}));
  }
  bool pin_screen_up() { return h.app().navigation().pin_screen_up(); }

  AppHarness h{HarnessOptions{.device = DeviceKind::android, .width = 412, .height = 915}};
};

TEST_P(TurnedStart, AsksForThePinOnlyWhenNoTurnBroughtIt) {
  const TurnedCase& c = GetParam();
  h.relaunch(c.turned_with_map);
  h.frames(5);
  App& a = h.app();
  ASSERT_EQ(a.tables.catalogue.height(), 4);
  EXPECT_EQ(pin_screen_up(), c.pin_screen);
  EXPECT_EQ(a.map_screen.open, c.map_row >= 0 ? 1 : 0);
  if (c.map_row >= 0) {
    EXPECT_EQ(a.map_screen.row, c.map_row);
    EXPECT_TRUE(a.navigation().map_screen_up());
  }
  // An in-app restart is a start like any other.
  a.request_restart();
  h.frames(5);
  EXPECT_TRUE(pin_screen_up());
  EXPECT_EQ(h.app().map_screen.open, 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, TurnedStart,
                         ::testing::Values(TurnedCase{"plain", std::nullopt, true, -1},
                                           TurnedCase{"turned_on_the_library", -1, false, -1},
                                           TurnedCase{"turned_on_a_map", 2, false, 2},
                                           TurnedCase{"turned_on_a_row_no_longer_there", 4, false,
                                                      -1}),
                         [](const auto& p) { return p.param.name; });

}  // namespace
