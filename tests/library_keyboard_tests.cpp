#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "library/library_grid.h"
#include "library/search_bar.h"
#include "screens.h"

// While the phone's keyboard covers the bottom of the screen, nothing of the library shows at
// its upper edge: a fixed text that the keyboard would cut through is not drawn at all.

namespace {

struct LibraryUnderKeyboard : ::testing::TestWithParam<Screen> {};

// A pixel of the demo's grey info text (or its anti-aliased edge): a grey, not white.
bool greyish(Rgba p) { return p.r < 235 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8; }

int grey_pixels(AppHarness& h, int y1, int y2) {
  int n = 0;
  for (int y = std::max(0, y1); y < y2; ++y)
    for (int x = 0; x < h.app().screen.w; x += 2) n += greyish(h.pixel(x, y));
  return n;
}

TEST_P(LibraryUnderKeyboard, NoTextPeeksAboveTheKeyboard) {
  const Screen& s = GetParam();
  HarnessOptions o;
  o.device = s.device;
  o.width = s.width, o.height = s.height;
  AppHarness h(o);
  App& a = h.app();
  h.frames(3);
  auto* lib = a.world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  // The band just above where the keyboard's top edge will be shows the info text now.
  int kb_top =
      static_cast<int>(a.screen.h - std::round((s.width > s.height ? 0.45 : 0.34) * a.screen.h));
  int line = static_cast<int>(a.r().text_height(lib->info_font, "W"));

  auto* bar = a.world.find<SearchBar>();
  h.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
  h.type("town");
  h.frames(2);
  ASSERT_TRUE(a.keyboard.visible);
  ASSERT_EQ(a.screen.h - a.keyboard.height, kb_top);
  EXPECT_EQ(grey_pixels(h, kb_top - 2 * line, kb_top), 0)
      << "library text shows at the keyboard's upper edge";

  // With the keyboard gone the text is back.
  h.tap(static_cast<float>(bar->cancel_x), static_cast<float>(bar->y));
  h.frames(2);
  ASSERT_FALSE(a.keyboard.visible);
  EXPECT_GT(grey_pixels(h, static_cast<int>(0.6 * a.screen.h), static_cast<int>(0.75 * a.screen.h)),
            20);
}

INSTANTIATE_TEST_SUITE_P(Devices, LibraryUnderKeyboard,
                         ::testing::Values(Screen{"android", DeviceKind::android, 540, 960},
                                           Screen{"ios_1242x2208", DeviceKind::ios, 1242, 2208},
                                           Screen{"android_tablet_landscape", DeviceKind::android,
                                                  960, 540}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
