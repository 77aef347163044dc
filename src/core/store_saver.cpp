/*
 * Schedules retries of failed writes: `outcome` arms the timer, `timer` saves again, and that
 * save's outcome decides what follows.
 */
#include "store_saver.h"

#include <algorithm>

#include "app.h"
#include "store.h"

void StoreSaver::retry_soon() {
  if (!armed(retry)) {
    pause_ = 1;
    arm(retry, 1);
  }
}

void StoreSaver::outcome(long save, bool ok) {
  // An earlier save's outcome: the retry's own decides.
  if (retry_save_ != 0 && save < retry_save_) return;
  bool retried = retry_save_ != 0;
  retry_save_ = 0;
  if (ok || armed(retry)) return;
  if (!retried) return retry_soon();
  // Pauses run 1, 2, 4, 8 frames, capped at ten seconds.
  pause_ = std::min(pause_ * 2, 10 * App::frames_per_second);
  arm(retry, pause_);
}

void StoreSaver::timer(int n) {
  if (n != retry) return;
  retry_save_ = store_write_pending();
}
