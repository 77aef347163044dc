#pragma once
#include "world.h"

// Retries a store write that failed (a full disk, a folder that became read-only): on the next
// frame, then after pauses that double up to ten seconds, until a write succeeds. It stands for
// the whole run; start-up creates it.
class storeSaver : public Component {
 public:
  enum Timer { retry = 0 };
  void timer(int n) override;
  // Arms the retry for the next frame unless one is already armed.
  void retry_soon();

 private:
  int pause_ = 1;
};
