/*
 * Drives a ScrollRegion frame by frame with a simulated finger and checks the offsets that drag,
 * fling and pull back produce. The press, move and release helpers give the harness a pointer
 * change and then run one step, which takes in the input before the region reads it. Tests set
 * offset, dragy and max_scroll directly to start from a chosen position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/scroll_region.h"
#include "harness.h"

namespace {

// A scroll region driven directly, with the harness only supplying the pointer.
struct ScrollFixture : ::testing::Test {
  AppHarness h;
  ScrollRegion s;
  void SetUp() override {
    s.scroll_ini(-1, 0, 100, 540, 860);
    // Has to follow scroll_ini, which sets max_scroll to 0.
    s.max_scroll = 1000;
  }
  void step(ScrollRegion::Limit rule = ScrollRegion::Limit::library, double content = 2000,
            double visible = 860) {
    h.app().input.begin_frame(h.app().events, h.app().keyboard, true);
    s.step(true, true, rule, content, visible);
  }
  void press(float y) {
    h.down(0, 200, y);
    step();
  }
  void move(float y) {
    h.move(0, 200, y);
    step();
  }
  void release() {
    h.up(0);
    step();
  }
};

}  // namespace

TEST_F(ScrollFixture, FlingCoastsLosingFifteenPercentAFrame) {
  s.offset = -300;
  press(500);
  move(460);
  move(420);  // last held frame moved 40 pixels up
  double before = s.offset;
  release();
  std::vector<double> moved;
  moved.push_back(before - s.offset);
  for (int i = 0; i < 3; ++i) {
    before = s.offset;
    step();
    moved.push_back(before - s.offset);
  }
  // The velocity of 40 is cut before its first use, giving 34, 28.9, 24.565 and about 20.88; the
  // movement is rounded, the velocity is not.
  EXPECT_EQ(moved, (std::vector<double>{34, 29, 25, 21}));
}

TEST_F(ScrollFixture, PulledPastTheTopCreepsBack) {
  s.offset = 100;
  // 100 * 0.8^20 is about 1.15 and 100 * 0.8^21 about 0.92, so 21 frames are the fewest that pass.
  for (int i = 0; i < 21; ++i) step();
  EXPECT_LT(std::fabs(s.offset), 1.0);
}

TEST_F(ScrollFixture, ReleasedPastTheBottomSettlesOnePixelBeyond) {
  s.offset = -1040;
  s.dragy = 0;
  s.hold = 0;
  step();
  EXPECT_EQ(s.offset, -1028);
  for (int i = 0; i < 40; ++i) step();
  EXPECT_EQ(s.offset, -1001);
}

TEST_F(ScrollFixture, FollowsTheFingerBeyondEitherEndWhileHeld) {
  press(300);
  for (int y = 320; y <= 500; y += 20) move(static_cast<float>(y));
  EXPECT_EQ(s.offset, 200);
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(s.offset, 200) << "no pull back while the finger stays down";
}

// A finger that went down outside the region, on the banner say, also holds the content still.
TEST_F(ScrollFixture, FingerDownOutsideTheRegionHoldsTheOvershoot) {
  for (double start : {50.0, -1040.0}) {
    s.offset = start;
    s.dragy = 0;
    s.hold = 0;
    // Height 40 lies above the region's top at 100, so this press leaves hold at 0.
    h.down(0, 200, 40);
    step();
    step();
    EXPECT_EQ(s.offset, start);
    release();
    EXPECT_NE(s.offset, start);
  }
}

TEST_F(ScrollFixture, ShortContentReturnsToTheTop) {
  // The library limit becomes 199, above both starts, so the pull works from either side.
  s.max_scroll = -200;  // content 280 pixels shorter than the screen
  for (double start : {-150.0, 150.0}) {
    s.offset = start;
    s.dragy = 0;
    for (int i = 0; i < 40; ++i) step(ScrollRegion::Limit::library, 680);
    EXPECT_LT(std::fabs(s.offset), 1.0) << start;
  }
}

TEST_F(ScrollFixture, PanelRuleReturnsShortContentAndLimitsLongContent) {
  s.max_scroll = 300;  // shorter than the 860 visible
  s.offset = -100;
  step(ScrollRegion::Limit::panel, 300, 860);
  EXPECT_EQ(s.offset, -80);
  s.max_scroll = 1860;  // 1000 more than visible
  s.offset = -1040;
  // The limit is -(1860 - 860) = -1000, and 0.3 of the 40 pixels beyond it is 12.
  step(ScrollRegion::Limit::panel, 1860, 860);
  EXPECT_EQ(s.offset, -1028);
}
