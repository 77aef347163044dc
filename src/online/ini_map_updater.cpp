#include "ini_map_updater.h"

#include "../core/app.h"

void ini_mapUpdater::timer(int n) {
  if (n == 1) {
    app().world.destroy(this);
  } else if (n == 2) {
    DM("Updater: password check requested");
  } else if (n == 5) {
    DM("Updater: update start requested");
  }
}
