#pragma once
#include "../platform/renderer.h"
#include "../viewer/map_bar_icon.h"

// The paint icon at the right end of the map title bar, which will also own the drawing layer.
// The map screen already calls it: the title bar makes the layer opaque when the page has
// arrived (`sA`), a swipe frees the layer and has it rebuilt for the new row, and closing the map
// screen while painting asks for a save and the tool's removal after it (timer 2).
class map_paintButton : public BarIcon {
 public:
  map_paintButton() : BarIcon("paint", Edge::right, 1) {}
  void timer(int n) override;
  // Timer: save the drawing (and leave, when `destroyAfterSave` is set).
  static constexpr int save_timer = 2;

  // Builds the drawing layer of the current row; the previous layer when nothing was loaded.
  SurfaceRef mapPaint_surfaceCreate();
  void free_layer() { layer.reset(); }

  double sA = 0;
  int destroyAfterSave = 0;
  int saves = 0;
  SurfaceRef layer;
};
