#pragma once
#include "../core/layout_report.h"
#include "../platform/renderer.h"

// The row of painting tools under the map title bar, centred on `tools_y`: the clear icon, the
// colour strip, the brush size icon and the eraser, with their touch areas, the colour under a
// finger on the strip, the size factor of a finger's x, and the brush size preview.
class PaintTools {
 public:
  // Places the row for the current screen and loads its art.
  void layout();

  // What the row shows, handed in by the paint tool.
  struct Look {
    float alpha = 1;
    Colour brush = c_black;
    bool erase = false;
    bool clear_held = false;
    bool sizing = false;
  };
  void draw(const Look& look) const;
  void report(LayoutReport& report) const;
  // The band across the screen that shows the brush at the preview scale while sizing.
  void draw_size_preview(Colour brush, double preview_scale) const;

  bool on_clear(double px, double py) const { return on_icon(clear_x, px, py); }
  bool on_size(double px, double py) const { return on_icon(size_x, px, py); }
  bool on_eraser(double px, double py) const { return on_icon(eraser_x, px, py); }
  // The strip less 3 pixels at each end, from one strip height above `tools_y` to one below,
  // less 3 pixels.
  bool on_strip(double px, double py) const;
  // The strip's colour at a finger's x, on the row's centre line.
  Colour colour_at(double px);
  // The brush size factor of a finger at x: x / (0.75 W), kept within 0.1 .. 4.
  double factor_at(double px) const;
  // Strokes begin only below this line.
  double stroke_limit() const { return tools_y + icon / 2; }
  // The brush width a preview scale gives.
  double width_for(double preview_scale) const { return preview_width * preview_scale; }

  double tools_y = 0;
  double icon = 0;
  double clear_x = 0, strip_x = 0, size_x = 0, eraser_x = 0;
  double strip_w = 0, strip_h = 0;
  double preview_width = 1;

 private:
  bool on_icon(double cx, double px, double py) const;
  // Where a press takes the icon at cx: the icon, grown to a finger's size.
  LayoutRect icon_touch(double cx) const;
  void draw_icon(const ImageRef& img, double cx, double scale, Colour tint, float alpha) const;
  double strip_left() const { return strip_x - strip_w / 2; }

  ImageRef clear_, clear_pressed_, strip_, strip_frame_, brush_, ring_, ring_sizing_, eraser_,
      eraser_on_, preview_;
  // The strip as drawn, kept to read its colours back from.
  SurfaceRef strip_pixels_;
};
