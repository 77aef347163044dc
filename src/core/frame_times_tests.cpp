#include <gtest/gtest.h>

#include "frame_times.h"

// The summary's figures from a known spread of frames: the middle and the 99th hundredth to a
// tenth of a millisecond, the longest exactly, and only frames past the limit counted as slow.
TEST(FrameTimes, SummarisesASpreadOfFrames) {
  FrameTimes t;
  for (int i = 0; i < 97; ++i) t.add(2.04);
  t.add(7.31);
  t.add(20.0);  // at the limit: not over it
  t.add(143.5);
  EXPECT_EQ(t.count(), 100);
  EXPECT_DOUBLE_EQ(t.percentile(0.5), 2.1);
  EXPECT_DOUBLE_EQ(t.percentile(0.98), 7.4);
  EXPECT_DOUBLE_EQ(t.percentile(0.99), 20.1);
  // Past the histogram's last tenth the longest frame stands for the rest.
  EXPECT_DOUBLE_EQ(t.percentile(1.0), 143.5);
  EXPECT_DOUBLE_EQ(t.longest(), 143.5);
  EXPECT_EQ(t.slow(), 1);
  EXPECT_EQ(t.summary(), "100 frames, p50 2.1 ms, p99 20.1 ms, longest 143.5 ms, 1 over 20 ms");
  t.clear();
  EXPECT_EQ(t.summary(), "0 frames, p50 0.0 ms, p99 0.0 ms, longest 0.0 ms, 0 over 20 ms");
}
