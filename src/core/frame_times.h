#pragma once
#include <array>
#include <string>

// How long frames took, for a summary in the log: a histogram in tenths of a millisecond (its
// size fixed whatever the run's length), the longest frame, and the frames over the limit of a
// smooth frame, counted exactly.
class FrameTimes {
 public:
  // A frame longer than this is one the user may see stutter.
  static constexpr double slow_ms = 20;

  void add(double ms);
  void clear() { *this = FrameTimes(); }
  long count() const { return count_; }
  // The time that `share` (0.5: half) of the frames took no longer than, to a tenth of a
  // millisecond (the upper edge of its tenth); the longest frame for frames past 100 ms.
  double percentile(double share) const;
  double longest() const { return longest_; }
  long slow() const { return slow_; }
  // "812 frames, p50 2.1 ms, p99 6.4 ms, longest 9.8 ms, 0 over 20 ms".
  std::string summary() const;

 private:
  static constexpr int tenths = 1000;  // up to 100 ms; longer frames share the last bucket
  std::array<long, tenths + 1> counts_{};
  long count_ = 0, slow_ = 0;
  double longest_ = 0;
};
