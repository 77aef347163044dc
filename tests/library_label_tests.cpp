#include <gtest/gtest.h>

#include "core/metrics.h"
#include "harness.h"
#include "library/library_grid.h"
#include "screens.h"

// Box labels of one to five characters, in every box size from 1 to 20 boxes a row, are drawn in
// the box-number family, never under 11 points, leaving a tenth of the box free on each side
// wherever an 11-point label leaves it, and a longer label never in a larger size than a shorter
// one beside it.

namespace {

struct BoxLabels : ::testing::TestWithParam<Screen> {};

TEST_P(BoxLabels, OneFamilyInsideTheBoxInEveryBoxSize) {
  const Screen& s = GetParam();
  HarnessOptions o;
  o.device = s.device;
  o.width = s.width, o.height = s.height;
  AppHarness h(o);
  h.frames(3);
  App& a = h.app();
  auto* lib = a.world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  const char* labels[] = {"A", "A1", "B22", "C333", "D4444"};
  for (int n = 1; n <= 20; ++n) {
    a.settings.box_number_width = n;
    lib->set_library_box_width();
    int previous_size = -1;
    for (const char* label : labels) {
      Font f = lib->label_font_for(label);
      EXPECT_EQ(f.family, 0) << n << " a row, label " << label;
      EXPECT_GE(font_pixels(f), pt(11)) << n << " a row, label " << label;
      double room = 0.8 * lib->box_width;
      if (a.r().text_width(lib->least_label_font(), label) <= room &&
          a.r().text_height(lib->least_label_font(), label) <= room) {
        EXPECT_LE(a.r().text_width(f, label), room) << n << " a row, label " << label;
        EXPECT_LE(a.r().text_height(f, label), room) << n << " a row, label " << label;
      }
      EXPECT_GE(f.size, previous_size) << n << " a row, label " << label;
      previous_size = f.size;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, BoxLabels,
                         ::testing::Values(Screen{"desktop", DeviceKind::desktop, 540, 960},
                                           Screen{"android", DeviceKind::android, 540, 960},
                                           Screen{"ios_1242x2208", DeviceKind::ios, 1242, 2208},
                                           Screen{"ios_640x1136", DeviceKind::ios, 640, 1136},
                                           Screen{"tablet_1536x2048", DeviceKind::ios, 1536, 2048},
                                           Screen{"tablet_landscape_960x540", DeviceKind::android,
                                                  960, 540}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
