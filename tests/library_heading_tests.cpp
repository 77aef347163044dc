#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "library/library_grid.h"
#include "pack_catalogue.h"
#include "screens.h"

// A section title too long for its line is cut with "..", and its rule line keeps at least the
// small spacing before the screen's edge.

namespace {

struct SectionHeadings : ::testing::TestWithParam<Screen> {};

// The second name is split after \x9F and \xBC because a following e, b, c or d would be read as
// another hex digit.
const std::vector<std::string> names = {
    "Business district with a long name that runs past the edge",
    "Stra\xC3\x9F"
    "e \xC3\xBC"
    "ber der Br\xC3\xBC"
    "cke am Flu\xC3\x9F, Nordseite und S\xC3\xBC"
    "dseite",
    "Maps"};

TEST_P(SectionHeadings, LongTitlesAreCutAndKeepTheirRule) {
  const Screen& s = GetParam();
  HarnessOptions o;
  o.device = s.device;
  o.width = s.width, o.height = s.height;
  AppHarness h(o);
  h.frames(1);
  install_catalogue(h, {3, 3, 3}, names);
  h.frames(3);
  App& a = h.app();
  auto* lib = a.world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->sections().size(), 3u);
  double room = a.screen.w - 3 * lib->side_margin - lib->small_spacing;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& sec = lib->sections()[i];
    double width = a.r().text_width(lib->heading_font, sec.shown_title);
    EXPECT_LE(width, room) << sec.shown_title;
    if (a.r().text_width(lib->heading_font, sec.title) <= room) {
      EXPECT_EQ(sec.shown_title, sec.title);
    } else {
      ASSERT_GE(sec.shown_title.size(), 3u);
      EXPECT_TRUE(sec.shown_title.ends_with("..")) << sec.shown_title;
      std::string kept = sec.shown_title.substr(0, sec.shown_title.size() - 2);
      EXPECT_EQ(sec.title.rfind(kept, 0), 0u) << sec.shown_title;
    }
    // The rule is drawn up to one side margin before the edge, the small spacing long at least,
    // for every heading on the screen (a short landscape screen shows the first two).
    int mid = static_cast<int>(std::floor(lib->scroll.offset + sec.top + lib->heading_height / 2));
    if (mid >= a.screen.h) continue;
    int x = static_cast<int>(a.screen.w - lib->side_margin - lib->small_spacing / 2);
    bool rule = false;
    for (int y = mid - 1; y <= mid + 1; ++y) {
      Rgba p = h.pixel(x, y);
      rule = rule || (p.g > p.r + 60 && p.g > p.b + 60);
    }
    EXPECT_TRUE(rule) << "no rule line after " << sec.shown_title;
  }
  EXPECT_EQ(lib->sections()[2].shown_title, "Maps");
}

INSTANTIATE_TEST_SUITE_P(Devices, SectionHeadings,
                         ::testing::Values(Screen{"desktop", DeviceKind::desktop, 540, 960},
                                           Screen{"android", DeviceKind::android, 540, 960},
                                           Screen{"ios_1242x2208", DeviceKind::ios, 1242, 2208},
                                           Screen{"tablet_landscape", DeviceKind::android, 960,
                                                  540}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
