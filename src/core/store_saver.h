#pragma once
#include "world.h"

// Retries a store write that failed (a full disk, a folder that became read-only): on the next
// frame, then after pauses that double up to ten seconds, until a write succeeds. The writes run
// on the store writer, so a retry's outcome arrives in a later frame's poll step, which tells
// the saver through `outcome`. It stands for the whole run; start-up creates it.
class StoreSaver : public Component {
 public:
  enum Timer { retry = 0 };
  void timer(int n) override;
  // Arms the retry for the next frame unless one is already armed.
  void retry_soon();
  // The outcome of save `save` (or of the one that replaced it): a first failure arms the retry
  // for the next frame, the retry's own failure doubles the pause, a success ends the retries.
  void outcome(long save, bool ok);

 private:
  int pause_ = 1;
  long retry_save_ = 0;  // the save of the retry whose outcome is awaited, 0 when none
};
