/*
 * Counts frame times in buckets and reads percentiles back by adding up the buckets from the
 * shortest time.
 */
#include "frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void FrameTimes::add(double ms) {
  ms = std::max(0.0, ms);
  // 2.04 ms goes to bucket 20, 143.5 ms to the last, 1000.
  int k = std::min(tenths, static_cast<int>(ms * 10));
  ++counts_[k];
  ++count_;
  if (ms > slow_ms) ++slow_;
  longest_ = std::max(longest_, ms);
}

double FrameTimes::percentile(double share) const {
  if (count_ == 0) return 0;
  // The rank is rounded up: half of 5 frames asks for the third.
  long wanted = std::max(1L, static_cast<long>(std::ceil(share * count_)));
  long seen = 0;
  for (int k = 0; k < tenths; ++k) {
    seen += counts_[k];
    if (seen >= wanted) return std::min(longest_, (k + 1) / 10.0);
  }
  return longest_;
}

std::string FrameTimes::summary() const {
  char text[160];
  std::snprintf(text, sizeof text,
                "%ld frames, p50 %.1f ms, p99 %.1f ms, longest %.1f ms, %ld over %g ms", count_,
                percentile(0.5), percentile(0.99), longest_, slow_, slow_ms);
  return text;
}
