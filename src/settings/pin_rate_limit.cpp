/*
 * Slows down PIN guessing with a wait that depends on the number of wrong tries. load() restores
 * the count and time, wait_after() turns the count into seconds, and seconds_left() measures them
 * against the clock. Each change is saved at once.
 */
#include "pin_rate_limit.h"

#include <algorithm>
#include <cmath>

#include "../core/store.h"

namespace {
constexpr const char* tries_key = "PIN_wrong_tries";
constexpr const char* last_try_key = "PIN_last_try";
}  // namespace

PinRateLimit PinRateLimit::load() {
  KeyFile& kf = store_open();
  PinRateLimit limit;
  double wrong = kf.read_real("data", tries_key, 0);
  double last = kf.read_real("data", last_try_key, 0);
  // Clamped before the cast, because converting a double that does not fit an int is undefined;
  // NaN and infinity count as 0.
  limit.wrong_ = std::isfinite(wrong) ? static_cast<int>(std::clamp(wrong, 0.0, 1000.0)) : 0;
  limit.last_try_ = std::isfinite(last) && last > 0 ? static_cast<std::time_t>(last) : 0;
  return limit;
}

int PinRateLimit::wait_after(int wrong) {
  if (wrong < free_tries) return 0;
  int wait = first_wait;
  // 5 wrong tries give 30 seconds, 6 give 60 and 9 give 480; 10 reach 960, cut to 900 below.
  // Stopping at the limit also keeps the doubling from overflowing.
  for (int n = free_tries; n < wrong && wait < longest_wait; ++n) wait *= 2;
  return std::min(wait, longest_wait);
}

int PinRateLimit::seconds_left(std::time_t now) const {
  int wait = wait_after(wrong_);
  if (wait == 0) return 0;
  double last = static_cast<double>(std::min(last_try_, now));
  double left = last + wait - static_cast<double>(now);
  return static_cast<int>(std::clamp(left, 0.0, static_cast<double>(wait)));
}

void PinRateLimit::record_wrong(std::time_t now) {
  wrong_ = std::min(wrong_ + 1, 1000);
  last_try_ = now;
  save();
}

void PinRateLimit::not_after(std::time_t now) {
  if (last_try_ <= now) return;
  last_try_ = now;
  save();
}

void PinRateLimit::reset() {
  if (wrong_ == 0 && last_try_ == 0) return;
  wrong_ = 0;
  last_try_ = 0;
  save();
}

void PinRateLimit::save() const {
  KeyFile& kf = store_open();
  kf.write_real("data", tries_key, wrong_);
  kf.write_real("data", last_try_key, static_cast<double>(last_try_));
  store_close(kf);
}

std::string pin_wait_text(int seconds) {
  int s = std::max(0, seconds);
  std::string secs = std::to_string(s % 60);
  if (secs.size() < 2) secs = "0" + secs;
  return "Try again in " + std::to_string(s / 60) + ":" + secs;
}
