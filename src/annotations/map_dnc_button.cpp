#include "map_dnc_button.h"

void map_DNCButton::timer(int n) {
  // The panel is still to be built; until then the hooks only count, so that the map view's
  // calls can be followed.
  if (n == reload_timer) ++list_reloads;
  if (n == measure_timer) ++list_measures;
}
