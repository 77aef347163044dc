#pragma once
#include <ctime>
#include <string>

// Wrong PINs in a row and the time of the last one, kept in the store so that a restart does
// not reset them. After `free_tries` wrong PINs in a row each further try waits, 30 seconds
// doubling with every further wrong PIN up to 15 minutes; a right PIN resets the count.
class PinRateLimit {
 public:
  static constexpr int free_tries = 5;
  static constexpr int first_wait = 30;  // seconds
  static constexpr int longest_wait = 900;

  // The count and time as the store keeps them.
  static PinRateLimit load();

  // The wait that `wrong` wrong PINs in a row impose before the next try, in seconds.
  static int wait_after(int wrong);
  // Seconds until the next try is allowed at `now`; 0 when it is allowed. A clock set back
  // never makes the wait longer than the count imposes.
  int seconds_left(std::time_t now) const;
  // A last wrong PIN later than `now` (the clock was set back) counts as made at `now`, and is
  // stored so, so that the wait runs out as the clock goes on.
  void not_after(std::time_t now);

  // Counts a wrong PIN at `now` and stores the count and time.
  void record_wrong(std::time_t now);
  // Forgets the wrong PINs after a right one and stores that.
  void reset();

  int wrong() const { return wrong_; }
  std::time_t last_try() const { return last_try_; }

 private:
  void save() const;
  int wrong_ = 0;
  std::time_t last_try_ = 0;
};

// "Try again in 0:30": the wait as minutes and seconds.
std::string pin_wait_text(int seconds);
