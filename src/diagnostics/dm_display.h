#pragma once
#include "../core/world.h"
#include "../platform/renderer.h"

// The log viewer: the in-memory log drawn in black on white over the screen, right-aligned and
// wrapped to the screen's width, its newest line at the bottom and older ones running up and off
// the top. "View log" on the debug panel shows and removes it; the open panel stands over it.
class dm_display : public Component {
 public:
  dm_display() { depth = depth::log_viewer; }
  void create() override;
  void draw() override;

 private:
  Font font_;
};
