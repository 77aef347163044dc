#pragma once
#include "../platform/renderer.h"
#include "../platform/table.h"

// A vertical scroll region: content moved by the finger, a fling that decays by 0.85 a frame and
// an elastic pull back past the ends. The owner runs `step` once a frame while it takes input.
struct ScrollRegion {
  double offset = 0;  // 0 at the top, negative when scrolled down
  double dragy = 0;   // velocity, pixels per frame
  int hold = 1;
  double mouse_yprevious = 0;
  double pressed = -1, released = 1000000;
  double bound_x1 = 0, bound_y1 = 0, bound_x2 = 0, bound_y2 = 0;
  double max_scroll = 0;

  void scroll_ini(int view, double x, double y, double width, double height);

  enum class Limit { library, panel };
  // `may_start`: a press inside the region may start a drag this frame; `may_continue`: a drag
  // in progress may go on. `content_height` and `visible_height` serve the panel rule; the
  // library rule reads `max_scroll` and `content_height` (content below the screen's top).
  void step(bool may_start, bool may_continue, Limit rule, double content_height,
            double visible_height);
};

// A box of any size from a five-frame strip image: frames 0..3 the corners (top-left, top-right,
// bottom-left, bottom-right), frame 4 the fill.
void draw_rectangle_sprite(double x, double y, double width, double height, const Image& strip,
                           Colour colour, float alpha);

// Every cell of a table as an outlined cell with its value inside.
void draw_grid(const Table& t, double x, double y, double cell_w, double cell_h);
