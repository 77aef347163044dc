#include "map_paint_button.h"

#include "../core/app.h"

SurfaceRef map_paintButton::mapPaint_surfaceCreate() { return layer; }

void map_paintButton::timer(int n) {
  if (n == save_timer) {
    // Writing the drawing file comes with the paint tool.
    ++saves;
    if (destroyAfterSave) {
      free_layer();
      app().world.destroy(this);
    }
  }
}
