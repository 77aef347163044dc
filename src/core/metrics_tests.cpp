/*
 * Checks the screen metrics in two ways. The grid scaling and `date_string` are pure and are
 * called directly, while what reads `app()` (status bar height, units, fonts, touch test, today's
 * date) needs an `AppHarness` built first. Inputs such as the display, a finger or the clock are
 * set through that harness before the result is read.
 */
#include <gtest/gtest.h>

#include "core/metrics.h"
#include "harness.h"

TEST(Scale, DirectGridRoundingMatchesTheSteppedResults) {
  // 100 pixels to 57.55: down to 0.01 gives 0.57, down to 0.0001 gives 0.5755 at most, up to
  // 0.0001 reaches the length.
  EXPECT_NEAR(scale_down_to_grid(100, 57.55, 0.01), 0.57, 1e-12);
  // 57.55 lies on a grid point, so floating-point error in 5755 * 0.0001 * 100 may cost one step;
  // either neighbour passes, but overshooting the length does not.
  double precise = scale_down_to_grid(100, 57.55, 0.0001);
  EXPECT_GE(precise, 0.5754 - 1e-12);
  EXPECT_LE(precise, 0.5755 + 1e-12);
  EXPECT_LE(precise * 100, 57.55);
  double up = scale_up_to_grid(100, 57.55, 0.0001);
  EXPECT_NEAR(up, 0.5755, 1e-9);
  EXPECT_GE(up * 100, 57.55);
  // Each result must fit while one step further must not: for 100, 2.70 * 37 is 99.9 and 2.71 * 37
  // is 100.27.
  for (double len : {1.0, 33.3, 99.99, 100.0, 250.5, 1000.0}) {
    EXPECT_LE(scale_down_to_grid(37, len, 0.01) * 37, len) << len;
    EXPECT_GT((scale_down_to_grid(37, len, 0.01) + 0.01) * 37, len) << len;
    EXPECT_GE(scale_up_to_grid(37, len, 0.0001) * 37, len) << len;
    EXPECT_LT((scale_up_to_grid(37, len, 0.0001) - 0.0001) * 37, len) << len;
  }
}

TEST(DateString, DayMonthNameYear) {
  EXPECT_EQ(date_string(1, 1, 2026), "1 January 2026");
  EXPECT_EQ(date_string(22, 12, 2026), "22 December 2026");
  EXPECT_EQ(make_date_string(1), "");
}

struct StatusBarCase {
  DeviceKind device;
  int w, h;
  int expected;
};

// "ios_1242x2208": the device and the display.
std::string status_bar_case_name(const StatusBarCase& c) {
  // Indexed by the enum's value, so the order must follow `DeviceKind`.
  const char* device[] = {"desktop", "android", "ios"};
  return std::string(device[static_cast<int>(c.device)]) + "_" + std::to_string(c.w) + "x" +
         std::to_string(c.h);
}

class StatusBar : public ::testing::TestWithParam<StatusBarCase> {};

TEST_P(StatusBar, HeightByPlatformAndDisplay) {
  auto c = GetParam();
  AppHarness h({c.device, c.w, c.h});
  EXPECT_EQ(status_bar_height(), c.expected);
  EXPECT_EQ(h.app().screen.status_bar_h, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Displays, StatusBar,
                         ::testing::Values(StatusBarCase{DeviceKind::ios, 1242, 2208, 60},
                                           StatusBarCase{DeviceKind::ios, 768, 1024, 20},
                                           StatusBarCase{DeviceKind::ios, 750, 1334, 40},
                                           StatusBarCase{DeviceKind::android, 1080, 1920, 0},
                                           StatusBarCase{DeviceKind::desktop, 540, 960, 20}),
                         [](const auto& i) { return status_bar_case_name(i.param); });

TEST(Metrics, UnitsFontsAndRectangles) {
  AppHarness h;
  App& a = h.app();
  EXPECT_DOUBLE_EQ(layout_unit_w(50), 270);
  EXPECT_DOUBLE_EQ(layout_unit_h(7.6), 72.96);
  EXPECT_EQ(a.screen.banner_height, 73);

  // A sample too wide for every size falls back to family 1's smallest size.
  EXPECT_EQ(font(1, 5, "A very long sample text", 0), (Font{1, 6}));
  Font f = font(0, 40, "", 1);
  EXPECT_LE(a.r().text_height(f, "W"), 40);
  // Size 0 is the largest, so only a later pick has a bigger neighbour, which must be too tall.
  if (f.size > 0) {
    EXPECT_GT(a.r().text_height(Font{1, f.size - 1}, "W"), 40);
  }

  h.down(0, 10, 10);
  h.frames(1);
  EXPECT_TRUE(in_rectangle(0, 0, 20, 20));
  EXPECT_FALSE(in_rectangle(10, 0, 20, 20)) << "a touch on an edge is outside";
  EXPECT_FALSE(in_rectangle(0, 0, 10, 20));
}

TEST(DateString, ComesFromTheSystemClock) {
  AppHarness h;
  std::tm day{};
  day.tm_year = 2027 - 1900;
  day.tm_mon = 2;
  day.tm_mday = 9;
  // Noon keeps a daylight-saving shift of an hour from changing the date; `mktime` and
  // `localtime_r` use the same time zone.
  day.tm_hour = 12;
  std::time_t when = std::mktime(&day);
  h.app().sys().now = [when] { return when; };
  EXPECT_EQ(make_date_string(0), "9 March 2027");
}
