#pragma once
#include "../core/world.h"
#include "../platform/renderer.h"

// The log viewer: the in-memory log drawn in black on white over the screen, right-aligned and
// wrapped to the screen's width, its newest line at the bottom and older ones running up and off
// the top. "View log" on the debug panel shows and removes it; the open panel stands over it.
// Its page takes the touches that land on it, so that nothing it covers reacts; the debug panel,
// which opens and closes over it, and the prompts drawn over it still take theirs.
class LogViewer : public Component {
 public:
  LogViewer() { depth = depth::log_viewer; }
  void create() override;
  void draw() override;
  bool takes_touch_at(double px, double py) const override;

 private:
  Font font_;
  // Where the white page begins; below the screen until it is drawn.
  double page_top_ = 1e9;
};
