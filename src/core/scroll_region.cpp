/*
 * Moves a vertical content offset with finger 0, lets it coast after release and eases it back
 * past either end; two free functions draw a box and a table. scroll_ini clears max_scroll, so the
 * owner sets it afterwards, before step reads it. A step settles the velocity, adds it to offset,
 * and pulls towards the limits once the finger is up.
 */
#include "scroll_region.h"

#include <cmath>

#include "app.h"

// hold starts at 1 and the finger's height is taken now, so a finger already down goes on dragging
// without a jump.
void ScrollRegion::scroll_ini(int /*view*/, double x, double y, double width, double height) {
  offset = 0;
  dragy = 0;
  hold = 1;
  mouse_yprevious = app().input.finger[0].y;
  pressed = -1;
  released = 1000000;
  bound_x1 = x, bound_y1 = y, bound_x2 = x + width, bound_y2 = y + height;
  max_scroll = 0;
}

void ScrollRegion::step(bool may_start, bool may_continue, Limit rule, double content_height,
                        double visible_height) {
  const Pointer& p = app().input.finger[0];
  if (may_start && p.pressed && p.x > bound_x1 && p.x < bound_x2 && p.y > bound_y1 &&
      p.y < bound_y2) {
    mouse_yprevious = p.y;
    hold = 1;
  }
  if (p.down && hold && may_continue) {
    dragy = p.y - mouse_yprevious;
  } else {
    dragy *= 0.85;
    hold = 0;
  }
  offset += std::round(dragy);
  mouse_yprevious = p.y;
  if (p.down) return;  // a held finger anywhere keeps the content where it is

  if (rule == Limit::library) {
    // A negative max_scroll puts this limit above zero: at -200 it is 199, so with short content
    // an offset of 150 shrinks here and again at the end, to 96 in one frame.
    if (offset < -max_scroll - 1) {
      if (content_height < app().screen.h)
        offset *= 0.8;
      else
        offset += std::round(0.3 * (-max_scroll - offset));
    }
  } else {
    if (max_scroll < visible_height) {
      // Rounding ends this pull at -2, where 0.2 * 2 rounds to no movement.
      if (offset < 0) offset -= std::round(0.2 * offset);
    } else if (offset < -(max_scroll - visible_height) - 1) {
      offset += std::round(0.3 * (-(max_scroll - visible_height) - offset));
    }
  }
  if (offset > 0) offset *= 0.8;
}

void draw_rectangle_sprite(double x, double y, double width, double height, const Image& strip,
                           Colour colour, float alpha) {
  Renderer& r = app().r();
  float fw = strip.width() / 5.0f, fh = static_cast<float>(strip.height());
  float x1 = static_cast<float>(x), y1 = static_cast<float>(y);
  float x2 = static_cast<float>(x + width), y2 = static_cast<float>(y + height);
  r.draw_image_part(strip, 0, 0, fw, fh, x1, y1, fw, fh, colour, alpha);
  r.draw_image_part(strip, fw, 0, fw, fh, x2 - fw, y1, fw, fh, colour, alpha);
  r.draw_image_part(strip, 2 * fw, 0, fw, fh, x1, y2 - fh, fw, fh, colour, alpha);
  r.draw_image_part(strip, 3 * fw, 0, fw, fh, x2 - fw, y2 - fh, fw, fh, colour, alpha);
  // The fill is two crossing bars, one between the corner rows and one between the corner columns,
  // so the corners keep their size and stay uncovered.
  r.draw_image_part(strip, 4 * fw, 0, fw, fh, x1, y1 + fh, x2 - x1, y2 - y1 - 2 * fh, colour,
                    alpha);
  r.draw_image_part(strip, 4 * fw, 0, fw, fh, x1 + fw, y1, x2 - x1 - 2 * fw, y2 - y1, colour,
                    alpha);
}

void draw_grid(const Table& t, double x, double y, double cell_w, double cell_h) {
  Renderer& r = app().r();
  const Font small{2, 6};
  for (int c = 0; c < t.width(); ++c)
    for (int row = 0; row < t.height(); ++row) {
      float cx = static_cast<float>(x + c * cell_w), cy = static_cast<float>(y + row * cell_h);
      r.fill_rect(cx, cy, cx + cell_w, cy + cell_h, c_white, 0.85f);
      r.outline_rect(cx, cy, cx + cell_w, cy + cell_h, c_black, 1);
      r.draw_text(t.text(c, row), cx + cell_w / 2, cy + cell_h / 2, small, HAlign::centre,
                  VAlign::middle, c_black, 1, static_cast<float>(cell_w));
    }
}
