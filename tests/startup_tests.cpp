#include <gtest/gtest.h>

#include "harness.h"

TEST(Startup, FirstRunShowsDemoCatalogue) {
  AppHarness h;
  h.frames(3);
  App& a = h.app();
  EXPECT_EQ(a.mapData.height(), 4);
  EXPECT_EQ(a.times_game_started, 0);
}
