#include "store_saver.h"

#include <algorithm>

#include "app.h"
#include "store.h"

void storeSaver::retry_soon() {
  if (!armed(retry)) {
    pause_ = 1;
    arm(retry, 1);
  }
}

void storeSaver::timer(int n) {
  if (n != retry || store_write_pending()) return;
  pause_ = std::min(pause_ * 2, 10 * App::S);
  arm(retry, pause_);
}
