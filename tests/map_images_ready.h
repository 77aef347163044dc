#pragma once
// Whether the map on screen is decoded and the rows beside it too (the prefetch of a map at
// rest), as a user who looks at the map for a moment finds them. The decoder works off the frame
// thread, at whatever speed the build and the machine allow.
#include "core/app.h"
#include "viewer/map_view.h"
#include "viewer/viewer_state.h"

inline bool map_images_ready(App& a) {
  auto* m = a.world.find<MapView>();
  if (!m || !m->image_settled()) return false;
  if (!a.state<ViewerState>().can_swipe_maps) return true;
  for (int r : {a.map_screen.row - 1, a.map_screen.row + 1}) {
    if (r < 0 || r >= a.tables.catalogue.height()) continue;
    const MapPicture* p = m->images().find(r);
    if (!p || !p->settled()) return false;
  }
  return true;
}
