/*
 * Places, draws and hit-tests a row of painting tools, and turns a finger's x into a brush colour
 * or a size factor. `layout` has to run first, and again when the screen changes, because the
 * drawing, touch and report methods read the centres, sizes and images it sets. Presses and modes
 * are not remembered here: the caller asks which tool a point is on, and hands `draw` the state to
 * show in a `Look`. The pixel copy of the strip is made later, by the first `colour_at` after a
 * layout.
 */
#include "paint_tools.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/theme.h"

namespace {
constexpr Colour idle = c_grey;
constexpr Colour frame_colour = make_colour(150, 150, 150);
constexpr Colour outline_colour = make_colour(64, 64, 64);
constexpr Colour rim_colour = make_colour(214, 214, 214);
// The disc of the size icon, as a share of the icon.
constexpr double disc_share = 0.62;

// Rounds to whole pixels but gives at least 1, so that no image of zero size is asked for.
int pixels(double v) { return std::max(1, static_cast<int>(std::lround(v))); }
}  // namespace

void PaintTools::layout() {
  App& a = app();
  double screen_w = a.screen.w;
  tools_y = a.screen.status_bar_h + a.screen.banner_height + a.screen.banner_height / 2;
  icon = size_unit_w(8);
  clear_x = layout_unit_w(10);
  size_x = screen_w - layout_unit_w(23);
  eraser_x = screen_w - layout_unit_w(10);
  if (landscape()) {
    // The portrait row's places at the portrait width, centred.
    double side = (screen_w - size_unit_w(100)) / 2;
    clear_x = side + size_unit_w(10);
    size_x = screen_w - side - size_unit_w(23);
    eraser_x = screen_w - side - size_unit_w(10);
  }
  // Midway between the clear and size icons, so it is worked out after the landscape branch has
  // moved them.
  strip_x = (clear_x + size_x) / 2;
  strip_w = size_unit_w(47);
  strip_h = std::round(strip_w * 40 / 470);
  preview_width = pixels(size_unit_w(10));

  int side = pixels(icon);
  clear_ = a.icon("paint_clear", side, side);
  clear_pressed_ = a.icon("paint_clear_pressed", side, side);
  brush_ = a.icon("paint_brush", pixels(icon * disc_share), pixels(icon * disc_share));
  ring_ = a.icon("paint_ring", side, side);
  ring_sizing_ = a.icon("paint_ring_sizing", side, side);
  eraser_ = a.icon("paint_eraser", side, side);
  eraser_on_ = a.icon("paint_eraser_on", side, side);
  strip_ = a.icon("paint_strip", pixels(strip_w), pixels(strip_h));
  strip_frame_ = a.icon("paint_strip_frame", pixels(strip_w), pixels(strip_h));
  preview_ = a.icon("paint_brush", pixels(preview_width), pixels(preview_width));
  // The copy holds the strip of the previous layout; dropping it makes `colour_at` draw one at the
  // new size.
  strip_pixels_.reset();
}

// `cx` must be one of the row's own centres, passed unchanged, because the size and eraser cases
// are found by exact comparison. With those icons at 770 and 900 the border is 835: a size area
// 140 wide that starts at 700 is moved to 695 and so ends at 835.
LayoutRect PaintTools::icon_touch(double cx) const {
  LayoutRect t = LayoutRect::around(cx, tools_y, icon, icon).grown_to(min_touch(), min_touch());
  // The size and eraser icons stand close: their areas meet halfway and grow outwards.
  double between = (size_x + eraser_x) / 2;
  if (cx == size_x) t.x = std::min(t.x, between - t.w);
  if (cx == eraser_x) t.x = std::max(t.x, between);
  return t;
}

bool PaintTools::on_icon(double cx, double px, double py) const {
  return icon_touch(cx).contains(px, py);
}

void PaintTools::report(LayoutReport& report) const {
  auto icon_rect = [&](double cx) { return LayoutRect::around(cx, tools_y, icon, icon); };
  report.add({"paint-clear", LayoutKind::icon, "", icon_rect(clear_x), icon_touch(clear_x)});
  report.add({"paint-size", LayoutKind::icon, "", icon_rect(size_x), icon_touch(size_x)});
  report.add({"paint-eraser", LayoutKind::icon, "", icon_rect(eraser_x), icon_touch(eraser_x)});
  report.add({"paint-colours", LayoutKind::image, "",
              LayoutRect::around(strip_x, tools_y, strip_w, strip_h),
              LayoutRect::corners(strip_left() + 3, tools_y - strip_h + 3,
                                  strip_left() + strip_w - 3, tools_y + strip_h - 3)
                  .grown_to(0, min_touch())});
}

bool PaintTools::on_strip(double px, double py) const {
  return px > strip_left() + 3 && px < strip_left() + strip_w - 3 && py > tools_y - strip_h + 3 &&
         py < tools_y + strip_h - 3;
}

// With the strip's left edge at 265, a finger at 300.7 reads column 35, and one at 265 is held at
// column 3. Black is the answer when the strip image or its surface is missing.
Colour PaintTools::colour_at(double px) {
  if (!strip_) return c_black;
  Renderer& r = app().r();
  if (!strip_pixels_ || !strip_pixels_->valid()) {
    strip_pixels_ = r.create_surface(strip_->width(), strip_->height());
    if (!strip_pixels_) return c_black;
    // Drawing goes into the copy until the target is set back to null below; without that, later
    // drawing would land in it too.
    r.set_target(strip_pixels_.get());
    r.clear(c_white, 1);
    r.draw_image(*strip_, strip_->origin_x, strip_->origin_y, 1, 1, 0, c_white, 1);
    r.set_target(nullptr);
  }
  // The strip's rounded ends fade into the row; the touch area stops 3 pixels short of them.
  int x = std::clamp(static_cast<int>(std::floor(px - strip_left())), 3, strip_->width() - 4);
  Rgba p = r.read_pixel(strip_pixels_.get(), x, strip_->height() / 2);
  return make_colour(p.r, p.g, p.b);
}

// On a screen 1000 wide, x 375 gives 0.5 and 750 gives 1. Left of 75 the factor stays 0.1, and the
// right edge gives about 1.33.
double PaintTools::factor_at(double px) const {
  return std::clamp(px / (0.75 * app().screen.w), 0.1, 4.0);
}

void PaintTools::draw_icon(const ImageRef& img, double cx, double scale, Colour tint,
                           float alpha) const {
  if (img)
    app().r().draw_image(*img, static_cast<float>(cx), static_cast<float>(tools_y),
                         static_cast<float>(scale), static_cast<float>(scale), 0, tint, alpha);
}

void PaintTools::draw(const Look& look) const {
  if (look.alpha <= 0) return;
  App& a = app();
  Renderer& r = a.r();
  float alpha = look.alpha;
  // A card behind the row keeps the tools readable over any map.
  float pad = static_cast<float>(size_unit_w(1.2));
  float left = static_cast<float>(clear_x - size_unit_w(7)),
        right = static_cast<float>(eraser_x + size_unit_w(7));
  float top = static_cast<float>(tools_y - icon / 2) - pad;
  float bottom = static_cast<float>(tools_y + icon / 2) + pad;
  float radius = (bottom - top) / 2;
  r.fill_round_rect(left, top + 2, right, bottom + 3, radius, c_black, 0.12f * alpha);
  // The rim is a filled shape one pixel larger than the card, so the card has to be drawn after it
  // to leave a one-pixel border.
  r.fill_round_rect(left - 1, top - 1, right + 1, bottom + 1, radius + 1, rim_colour, alpha);
  r.fill_round_rect(left, top, right, bottom, radius, c_white, alpha);

  draw_icon(look.clear_held ? clear_pressed_ : clear_, clear_x, 1,
            look.clear_held ? theme::accent : idle, alpha);
  draw_icon(strip_, strip_x, 1, c_white, alpha);
  draw_icon(strip_frame_, strip_x, 1, frame_colour, alpha);
  draw_icon(brush_, size_x, 1, look.brush, alpha);
  draw_icon(look.sizing ? ring_sizing_ : ring_, size_x, 1, look.sizing ? theme::accent : idle,
            alpha);
  draw_icon(look.erase ? eraser_on_ : eraser_, eraser_x, 1, look.erase ? theme::accent : idle,
            alpha);
}

void PaintTools::draw_size_preview(Colour brush, double preview_scale) const {
  if (!preview_) return;
  App& a = app();
  Renderer& r = a.r();
  // The 20 leaves 10 pixels of band above and below the brush.
  double band = preview_->width() * preview_scale + 20;
  double cy = layout_unit_h(50) + (a.screen.status_bar_h + a.screen.banner_height) / 2;
  r.fill_rect(0, static_cast<float>(cy - band / 2), static_cast<float>(a.screen.w),
              static_cast<float>(cy + band / 2), c_white, 0.7f);
  float cx = static_cast<float>(layout_unit_w(50));
  // The 0.04 is added to the scale, not multiplied, so the rim is equally wide at any brush size:
  // an image 100 pixels wide grows by 4, 2 on each side.
  float outline = static_cast<float>(preview_scale + 0.04);
  r.draw_image(*preview_, cx, static_cast<float>(cy), outline, outline, 0, outline_colour, 1);
  r.draw_image(*preview_, cx, static_cast<float>(cy), static_cast<float>(preview_scale),
               static_cast<float>(preview_scale), 0, brush, 1);
}
