/*
 * Fades a map's Do-Not-Call list in and out as a panel over the map. create() fixes the geometry
 * and fonts, reads the list and then measures it, because measuring needs both the rows and the
 * look. After that update() turns presses into the `pressed` state, the timers move `panel_alpha`
 * towards that state, and draw() paints whatever alpha has been reached. Measuring, painting and
 * reporting all go through walk(), and `scroll.offset`, zero at the top and negative further down,
 * shifts the positions it hands out.
 */
#include "do_not_call_panel.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../viewer/viewer_state.h"
#include "map_panels.h"

namespace {
const Colour scroll_bar_grey = make_colour(160, 160, 160);
}  // namespace

namespace {

constexpr Colour entry_colour = c_black;
constexpr Colour date_colour = make_colour(96, 96, 96);

// Rounding to whole tenths stops the error of repeated additions from building up, so a fade lands
// exactly on 0 or 1 and timer() stops re-arming it. From 0.9 a step of 0.1 gives 1.0.
double step_tenth(double v, double by) {
  return std::clamp(std::round((v + by) * 10) / 10, 0.0, 1.0);
}

}  // namespace

void DoNotCallPanel::create() {
  BarIcon::create();
  App& a = app();
  Renderer& r = a.r();
  double screen_w = a.screen.w, screen_h = a.screen.h,
         bar_bottom = a.screen.status_bar_h + a.screen.banner_height;
  panel_x1 = std::round(layout_unit_w(8));
  panel_y1 = std::round(bar_bottom + layout_unit_h(8));
  panel_x2 = std::round(screen_w - layout_unit_w(8));
  panel_y2 = std::round(screen_h - layout_unit_h(8));
  panel_radius = std::round(size_unit_w(10));
  // The fonts of the portrait panel, however wide the panel is.
  double panel_width = std::min(panel_x2 - panel_x1, size_unit_w(84));

  // One family with the entries: the headings in the bold one of the library's headings.
  list_title_font = font(1, 0.7 * panel_width, list_title, 1);
  // The title is drawn centred on this height, so one text height below the panel's top leaves
  // half a text height free above the letters.
  list_title_y = std::round(panel_y1 + r.text_height(list_title_font, list_title));
  look.body_font = font(1, panel_width / 2, "This is half K", 1);
  look.section_font = font(1, panel_width / 2, "This is half K", 0);
  look.date_font = font(1, panel_width / 2, "Thishalfand smaller", 1);
  look.body_row = 1.2 * r.text_height(look.body_font, "W");

  body_gap = std::round(size_unit_w(5));
  body_x = panel_x1 + body_gap;
  // The list starts below the title, however short the screen.
  body_y = std::max(
      panel_y1 + layout_unit_h(10),
      std::round(list_title_y + 0.5 * r.text_height(list_title_font, list_title) + size_unit_h(1)));
  body_width = panel_x2 - body_gap - body_x;
  // The list stops above the rounded corners, which would cut its last line.
  body_height = panel_y2 - std::round(panel_radius / 2) - body_y;
  // The width of a sample date plus 10 pixels is taken off, so that an entry's first line ends
  // before the date at the right edge. With a body of 300 and a sample 60 wide, entries wrap at
  // 230.
  body_wrap_width = body_width - (r.text_width(look.date_font, "07/02/17") + 10);
  look.wrap_width = body_wrap_width;
  look.body_width = body_width;

  read_list();
  max_scroll = list_max_scroll();
  scroll.scroll_ini(0, body_x, body_y, body_width, body_height);
  scroll.offset = 0;
  scroll.max_scroll = max_scroll;
  body_image_ = r.create_surface(static_cast<int>(body_width), static_cast<int>(body_height));
}

void DoNotCallPanel::destroyed() {
  body_image_.reset();
  list_rows = Table(3, 0);
}

// The old rows go first, so both early returns leave an empty list and not that of the map before.
// Nothing is measured here: after a reload `max_scroll` keeps its old value until measure_timer
// runs.
void DoNotCallPanel::read_list() {
  App& a = app();
  list_rows = Table(3, 0);
  std::string text = a.tables.catalogue.text(col::dnc, a.map_screen.row);
  if (text.empty() || text == "0") return;
  Table stored;
  if (!table_read(text, stored)) {
    log_line("The Do-Not-Call list of row " + std::to_string(a.map_screen.row) + " cannot be read");
    return;
  }
  list_rows = Table(3, stored.height());
  for (int row = 0; row < stored.height(); ++row)
    for (int c = 0; c < 3; ++c)
      list_rows.set(c, row, c < stored.width() ? stored.get(c, row) : Cell{std::string()});
}

double DoNotCallPanel::walk(const DncSink& sink) const {
  return dnc_layout_walk(list_rows, look, app().r(), sink);
}

// Without a sink the walk only measures. One more row is added so that the last entry can be
// scrolled clear of the bottom edge: an end at 500 with rows of 24 gives 524.
double DoNotCallPanel::list_max_scroll() const { return walk(nullptr) + look.body_row; }

void DoNotCallPanel::timer(int n) {
  App& a = app();
  switch (n) {
    case hide_timer:
      col = c_grey;
      pressed = 0;
      a.state<ViewerState>().do_not_call_shown = 0;
      arm(fade_timer, 1);
      break;
    case fade_timer:
      // The direction is read anew at each step, so a panel opened again at 0.6 while fading out
      // climbs to 0.7 from there without a jump.
      if (pressed) {
        panel_alpha = step_tenth(panel_alpha, 0.1);
        if (panel_alpha < 1) arm(fade_timer, 1);
      } else {
        panel_alpha = step_tenth(panel_alpha, -0.1);
        if (panel_alpha > 0) {
          arm(fade_timer, 1);
        } else {
          // The hidden list is back at its top and no glide carries it off again.
          scroll.offset = 0;
          scroll.dragy = 0;
        }
      }
      break;
    case reload_timer: read_list(); break;
    case measure_timer:
      max_scroll = list_max_scroll();
      scroll.max_scroll = max_scroll;
      break;
  }
}

bool DoNotCallPanel::in_icon_strip(double px, double py) const { return touched(px, py); }

bool DoNotCallPanel::in_panel(double px, double py) const {
  return in_bounds(px, py, panel_x1, panel_y1, panel_x2, panel_y2);
}

void DoNotCallPanel::update() {
  follow_bar();
  App& a = app();
  const Pointer& p = a.input.finger[0];
  bool blocked = modal_layer_up();
  // Taken once, before both tests, so that one call cannot hide and show the panel. The hide waits
  // for its timer, and `pressed` stays 1 until that runs.
  bool shown = pressed == 1;
  if (shown && !blocked && ((p.pressed && !in_panel(p.x, p.y)) || a.input.back_pressed))
    arm(hide_timer, 1);
  if (!shown && !blocked && p.pressed && in_icon_strip(p.x, p.y)) show_panel();
  // Only the panel's own list scrolls: while it is hidden the same place belongs to the map.
  if (!blocked)
    scroll.step(pressed == 1, true, ScrollRegion::Limit::panel, max_scroll, body_height);
}

void DoNotCallPanel::show_panel() {
  App& a = app();
  end_painting_for_panel();
  close_notes_for_panel();
  // A panel reopened in mid-fade has not reached the reset at the end of the fade, so the list
  // goes back to its top and its glide is stopped here too.
  scroll.offset = 0;
  scroll.dragy = 0;
  col = bar_icon_blue;
  pressed = 1;
  a.state<ViewerState>().do_not_call_shown = 1;
  arm(fade_timer, 1);
}

void DoNotCallPanel::render_body() {
  Renderer& r = app().r();
  int w = std::max(1, static_cast<int>(body_width)), h = std::max(1, static_cast<int>(body_height));
  if (!body_image_ || !body_image_->valid()) body_image_ = r.create_surface(w, h);
  if (!body_image_ || !body_image_->valid()) return;
  // Drawing of the frame goes on after this call, so the target in use is put back at the end;
  // otherwise the panel itself would be painted into the list's surface.
  Surface* previous = r.target();
  r.set_target(body_image_.get());
  r.clear(c_white, 0);
  double offset = scroll.offset;
  walk([&](DncPart part, const std::string& text, double px, double top) {
    float ty = static_cast<float>(top + offset);
    // This return skips one text, not the whole walk. Entries that start above the top are still
    // drawn, because their wrapped lines may reach into view.
    if (ty > h) return;
    switch (part) {
      case DncPart::street:
        // A heading shows whole or not at all.
        if (ty < 0 || ty + look.body_row > h) return;
        r.draw_text(text, static_cast<float>(px), ty, look.section_font, HAlign::left, VAlign::top,
                    c_black, 1);
        break;
      case DncPart::entry:
        r.draw_text(text, static_cast<float>(px), ty, look.body_font, HAlign::left, VAlign::top,
                    entry_colour, 1, static_cast<float>(look.wrap_width));
        break;
      case DncPart::date:
        r.draw_text(text, static_cast<float>(px), ty, look.date_font, HAlign::right, VAlign::top,
                    date_colour, 1);
        break;
    }
  });
  r.set_target(previous);
}

void DoNotCallPanel::draw() {
  if (panel_alpha > 0) render_body();
  BarIcon::draw();
  if (panel_alpha <= 0) return;
  Renderer& r = app().r();
  float alpha = static_cast<float>(panel_alpha), b = static_cast<float>(panel_border_width);
  float x1 = static_cast<float>(panel_x1), y1 = static_cast<float>(panel_y1);
  float x2 = static_cast<float>(panel_x2), y2 = static_cast<float>(panel_y2);
  float rad = static_cast<float>(panel_radius);
  // The border is a larger black shape beneath the white one. Its radius grows by the same amount,
  // 20 to 22 for a border of 2, which keeps the ring even round the corners.
  r.fill_round_rect(x1 - b, y1 - b, x2 + b, y2 + b, rad + b, c_black, alpha);
  r.fill_round_rect(x1, y1, x2, y2, rad, c_white, alpha);
  r.draw_text(list_title, (x1 + x2) / 2, static_cast<float>(list_title_y), list_title_font,
              HAlign::centre, VAlign::middle, c_black, alpha);
  if (body_image_ && body_image_->valid())
    r.draw_surface(*body_image_, static_cast<float>(body_x), static_cast<float>(body_y), alpha);
  draw_fades(alpha);
}

// Where the list goes on past the body's edge, the edge fades into the panel's white.
void DoNotCallPanel::draw_fades(float alpha) const {
  Renderer& r = app().r();
  constexpr int strips = 8;
  double band = std::round(size_unit_h(3)) / strips;
  float x1 = static_cast<float>(body_x), x2 = static_cast<float>(body_x + body_width);
  bool more_below = max_scroll + scroll.offset > body_height + 1;
  bool more_above = scroll.offset < -1;
  // A thin bar at the body's right edge tells how much of the list shows, and where.
  if (max_scroll > body_height + 1) {
    // A body of 400 with content of 1000 gives a bar 160 high; at an offset of -300, half the way,
    // it starts 120 below the body's top. The clamp keeps the bar inside the body when the offset
    // lies past either end.
    double share = body_height / max_scroll;
    double bar_h = std::max(size_unit_h(2), body_height * share);
    double bar_top = body_y + (body_height - bar_h) *
                                  std::clamp(-scroll.offset / (max_scroll - body_height), 0.0, 1.0);
    float bx = static_cast<float>(body_x + body_width + body_gap / 2),
          bw = static_cast<float>(std::max(2.0, size_unit_w(0.8)));
    r.fill_round_rect(bx - bw / 2, static_cast<float>(bar_top), bx + bw / 2,
                      static_cast<float>(bar_top + bar_h), bw / 2, scroll_bar_grey, alpha * 0.8f);
  }
  for (int i = 0; i < strips; ++i) {
    // The strips grow denser from about 0.11 to 0.9 of the panel's alpha, and the densest lies
    // against the edge.
    float a = alpha * 0.9f * static_cast<float>(i + 1) / strips;
    if (more_below) {
      double y1 = body_y + body_height - (strips - i) * band;
      r.fill_rect(x1, static_cast<float>(y1), x2, static_cast<float>(y1 + band), c_white, a);
    }
    if (more_above) {
      double y1 = body_y + (strips - 1 - i) * band;
      r.fill_rect(x1, static_cast<float>(y1), x2, static_cast<float>(y1 + band), c_white, a);
    }
  }
}

void DoNotCallPanel::report_layout(LayoutReport& report) const {
  BarIcon::report_layout(report);
  if (panel_alpha < 0.5) return;
  Renderer& r = app().r();
  report.add({"dnc-panel", LayoutKind::panel, "",
              LayoutRect::corners(panel_x1, panel_y1, panel_x2, panel_y2), std::nullopt});
  report.set_clip({body_x, body_y, body_width, body_height});
  double offset = scroll.offset;
  walk([&](DncPart part, const std::string& text, double px, double top) {
    double ty = top + offset;
    if (part == DncPart::street && (ty < 0 || ty + look.body_row > body_height)) return;
    Font f = part == DncPart::street ? look.section_font
             : part == DncPart::date ? look.date_font
                                     : look.body_font;
    float wrap = part == DncPart::entry ? static_cast<float>(look.wrap_width) : -1.0f;
    double w = r.text_width(f, text, wrap), h = r.text_height(f, text, wrap);
    // A date is anchored by its right edge: at 300 with a width of 60 its rectangle starts at 240.
    double left = part == DncPart::date ? px - w : px;
    report.text(text, {body_x + left, body_y + ty, w, h});
  });
  report.clear_clip();
}
