#pragma once
// Whether the map on screen is decoded and the rows beside it too (the prefetch of a map at
// rest), as a user who looks at the map for a moment finds them. The decoder works off the frame
// thread, at whatever speed the build and the machine allow.
#include "core/app.h"
#include "viewer/map_display.h"

inline bool map_images_ready(App& a) {
  auto* m = a.world.find<mapDisplay>();
  if (!m || !m->image_settled()) return false;
  if (!a.canSwipeMaps) return true;
  for (int r : {a.boxnumber_selected - 1, a.boxnumber_selected + 1}) {
    if (r < 0 || r >= a.mapData.height()) continue;
    const MapPicture* p = m->images().find(r);
    if (!p || !p->settled()) return false;
  }
  return true;
}
