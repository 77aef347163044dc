#include "notification_controller.h"

#include "../core/app.h"

namespace {
int unread() {
  const Table& g = app().notify_grid;
  int n = 0;
  for (int r = 0; r < g.height(); ++r)
    if (g.number(4, r) == 0) ++n;
  return n;
}
}  // namespace

void notificationController::create() { iconNum = unread(); }

void notificationController::timer(int n) {
  if (n == 0) iconNum = unread();
}
