/*
 * Runs window_scale over a table of displays, one test per row, checking the expected scale and,
 * for automatic scales above the floor, that the scaled window fits the room.
 */
#include <gtest/gtest.h>

#include "window_scale.h"

namespace {

struct ScaleCase {
  // Also the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  int room_w, room_h, logical_w, logical_h;
  double requested, scale;
};

// GoogleTest prints a row through this instead of dumping its bytes.
std::ostream& operator<<(std::ostream& o, const ScaleCase& c) { return o << c.name; }

struct WindowScale : ::testing::TestWithParam<ScaleCase> {};

TEST_P(WindowScale, FitsTheDisplayUnlessAskedOtherwise) {
  const ScaleCase& c = GetParam();
  double s = window_scale(c.room_w, c.room_h, c.logical_w, c.logical_h, c.requested);
  EXPECT_DOUBLE_EQ(s, c.scale);
  // The floor may overflow the room: 2208 * 0.1 is 220.8, taller than the tiny display's 100.
  if (c.requested <= 0 && c.room_w > 0 && s > min_window_scale) {
    EXPECT_LE(c.logical_w * s, c.room_w);
    // Equality passes, as in exactly_half: 2208 * 0.5 fills all 1104 pixels.
    EXPECT_LE(c.logical_h * s, c.room_h);
  }
}

// Rooms are a display's usable area less the window's frame (48 pixels of title bar here).
INSTANTIATE_TEST_SUITE_P(
    Displays, WindowScale,
    ::testing::Values(ScaleCase{"phone_size_on_full_hd", 1920, 1032, 540, 960, 0, 1},
                      ScaleCase{"iphone_plus_on_1280x1024", 1280, 976, 1242, 2208, 0, 0.4},
                      ScaleCase{"phone_size_on_1280x800_laptop", 1280, 752, 540, 960, 0, 0.75},
                      ScaleCase{"iphone_plus_on_4k", 3840, 2112, 1242, 2208, 0, 0.95},
                      ScaleCase{"tablet_landscape_on_1366x768", 1366, 720, 960, 540, 0, 1},
                      ScaleCase{"exactly_half", 621, 1104, 1242, 2208, 0, 0.5},
                      ScaleCase{"tiny_display_floor", 100, 100, 1242, 2208, 0, 0.1},
                      ScaleCase{"unknown_display", 0, 0, 1242, 2208, 0, 1},
                      ScaleCase{"asked_smaller", 1920, 1032, 540, 960, 0.5, 0.5},
                      ScaleCase{"asked_larger_than_the_display", 1280, 976, 540, 960, 2, 2},
                      ScaleCase{"asked_beyond_the_limit", 1280, 976, 540, 960, 9, 4}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
