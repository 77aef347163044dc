/*
 * Puts a list of streets, entries and dates behind an icon in the map's bar and shows it in a
 * scrolling panel. A press only sets `pressed` and arms a timer; the fade steps then bring
 * `dnc_alpha` to 0 or 1, and draw() and report_layout() go by that alpha. The rows in `dnc_data`
 * and the fonts in `look` feed one walk that serves measuring, painting and reporting, so a change
 * to either calls for a new `maxScroll`.
 */
#include "map_dnc_button.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "map_panels.h"

namespace {
const Colour scroll_bar_grey = make_colour(160, 160, 160);
}  // namespace

namespace {

constexpr Colour entry_colour = c_black;
constexpr Colour date_colour = make_colour(96, 96, 96);

// The result is a whole tenth between 0 and 1, so ten steps make a full fade and the comparisons
// with 0 and 1 in timer() are met exactly.
double step_tenth(double v, double by) {
  return std::clamp(std::round((v + by) * 10) / 10, 0.0, 1.0);
}

}  // namespace

void map_DNCButton::create() {
  BarIcon::create();
  App& a = app();
  Renderer& r = a.r();
  double W = a.screen_w, H = a.screen_h, bar_bottom = a.sbs + a.banner_height;
  box_X1 = std::round(rmW(8));
  box_Y1 = std::round(bar_bottom + rmH(8));
  box_X2 = std::round(W - rmW(8));
  box_Y2 = std::round(H - rmH(8));
  boxRad = std::round(uW(10));
  // The fonts of the portrait panel, however wide the panel is.
  double panel_width = std::min(box_X2 - box_X1, uW(84));

  // One family with the entries: the headings in the bold one of the library's headings.
  textTitleFont = font(1, 0.7 * panel_width, textTitleString, 1);
  textTitleY = std::round(box_Y1 + r.text_height(textTitleFont, textTitleString));
  look.body_font = font(1, panel_width / 2, "This is half K", 1);
  look.section_font = font(1, panel_width / 2, "This is half K", 0);
  look.date_font = font(1, panel_width / 2, "Thishalfand smaller", 1);
  // Must be set before the list is measured, since dnc_countMaxHeight() adds it and the heading
  // tests rely on it.
  look.body_row = 1.2 * r.text_height(look.body_font, "W");

  body_gap = std::round(uW(5));
  body_x = box_X1 + body_gap;
  // The list starts below the title, however short the screen.
  body_y = std::max(
      box_Y1 + rmH(10),
      std::round(textTitleY + 0.5 * r.text_height(textTitleFont, textTitleString) + uH(1)));
  body_width = box_X2 - body_gap - body_x;
  // The list stops above the rounded corners, which would cut its last line.
  body_height = box_Y2 - std::round(boxRad / 2) - body_y;
  // Entries wrap short of the date column. The sample is measured in the date font, so the gap
  // follows the font's size.
  dnc_text_body_wrap_width = body_width - (r.text_width(look.date_font, "07/02/17") + 10);
  look.wrap_width = dnc_text_body_wrap_width;
  look.body_width = body_width;

  read_list();
  maxScroll = dnc_countMaxHeight();
  scroll.scroll_ini(0, body_x, body_y, body_width, body_height);
  scroll.offset = 0;
  scroll.maxScroll = maxScroll;
  // Fractions of a pixel are cut off here. render_body() makes the surface again when it is
  // missing or no longer valid.
  body_image_ = r.create_surface(static_cast<int>(body_width), static_cast<int>(body_height));
}

void map_DNCButton::destroyed() {
  body_image_.reset();
  dnc_data = Table(3, 0);
}

void map_DNCButton::read_list() {
  App& a = app();
  // Emptied before the cell is looked at, so an empty cell, a "0" or an unreadable table shows no
  // rows instead of those read earlier.
  dnc_data = Table(3, 0);
  std::string text = a.mapData.text(col::dnc, a.boxnumber_selected);
  if (text.empty() || text == "0") return;
  Table stored;
  if (!table_read(text, stored)) {
    DM("The Do-Not-Call list of row " + std::to_string(a.boxnumber_selected) + " cannot be read");
    return;
  }
  // Rows are brought to exactly three columns: a stored table of two gets an empty date, and
  // columns past the third are dropped.
  dnc_data = Table(3, stored.height());
  for (int row = 0; row < stored.height(); ++row)
    for (int c = 0; c < 3; ++c)
      dnc_data.set(c, row, c < stored.width() ? stored.get(c, row) : Cell{std::string()});
}

double map_DNCButton::walk(const DncSink& sink) const {
  return dnc_layout_walk(dnc_data, look, app().r(), sink);
}

// The extra row leaves space below the last entry, which would otherwise stop right at the body's
// edge under full scroll.
double map_DNCButton::dnc_countMaxHeight() const { return walk(nullptr) + look.body_row; }

void map_DNCButton::timer(int n) {
  App& a = app();
  switch (n) {
    case hide_timer:
      col = c_grey;
      // Cleared before the fade is armed, because the fade steps take their direction from it.
      pressed = 0;
      a.displayingDNC = 0;
      arm(fade_timer, 1);
      break;
    case fade_timer:
      if (pressed) {
        dnc_alpha = step_tenth(dnc_alpha, 0.1);
        if (dnc_alpha < 1) arm(fade_timer, 1);
      } else {
        // Counts down from the alpha reached so far, so a panel closed at 0.4 while still fading
        // in is gone after four steps.
        dnc_alpha = step_tenth(dnc_alpha, -0.1);
        if (dnc_alpha > 0) {
          arm(fade_timer, 1);
        } else {
          // The hidden list is back at its top and no glide carries it off again.
          scroll.offset = 0;
          scroll.dragy = 0;
        }
      }
      break;
    // Only the rows change here. The scroll range stays that of the earlier list until
    // measure_timer runs.
    case reload_timer: read_list(); break;
    case measure_timer:
      // The two copies must stay equal: update() and draw_fades() use this one, and the scroll
      // region holds its own.
      maxScroll = dnc_countMaxHeight();
      scroll.maxScroll = maxScroll;
      break;
  }
}

bool map_DNCButton::in_icon_strip(double px, double py) const { return touched(px, py); }

bool map_DNCButton::in_panel(double px, double py) const {
  return in_bounds(px, py, box_X1, box_Y1, box_X2, box_Y2);
}

void map_DNCButton::update() {
  follow_bar();
  App& a = app();
  const Pointer& p = a.input.finger[0];
  bool blocked = modal_layer_up();
  bool shown = pressed == 1;
  // While a modal layer is up, neither an outside press nor BACK reaches the panel, so closing
  // that layer does not close the list with it.
  if (shown && !blocked && ((p.pressed && !in_panel(p.x, p.y)) || a.input.back_pressed))
    arm(hide_timer, 1);
  if (!shown && !blocked && p.pressed && in_icon_strip(p.x, p.y)) show_panel();
  // Only the panel's own list scrolls: while it is hidden the same place belongs to the map.
  if (!blocked) scroll.step(pressed == 1, true, ScrollRegion::Limit::panel, maxScroll, body_height);
}

void map_DNCButton::show_panel() {
  App& a = app();
  end_painting_for_panel();
  close_notes_for_panel();
  // The fade-out resets these only once it reaches 0, so a panel reopened before that would keep
  // its old place and glide.
  scroll.offset = 0;
  scroll.dragy = 0;
  col = iOS_blue;
  pressed = 1;
  a.displayingDNC = 1;
  arm(fade_timer, 1);
}

void map_DNCButton::render_body() {
  Renderer& r = app().r();
  // At least one pixel each way, so that a very small body does not ask for an empty surface.
  int w = std::max(1, static_cast<int>(body_width)), h = std::max(1, static_cast<int>(body_height));
  if (!body_image_ || !body_image_->valid()) body_image_ = r.create_surface(w, h);
  if (!body_image_ || !body_image_->valid()) return;
  Surface* previous = r.target();
  r.set_target(body_image_.get());
  // Cleared to full transparency on each call, or the texts of the last frame would remain at
  // their old offset.
  r.clear(c_white, 0);
  double offset = scroll.offset;
  walk([&](DncPart part, const std::string& text, double px, double top) {
    float ty = static_cast<float>(top + offset);
    // Leaves out one text that starts below the body; the walk itself goes on. What starts above
    // the top is cut by the surface's edge.
    if (ty > h) return;
    switch (part) {
      // With a height of 400 and a row of 24, a heading at 376 is drawn and one at 377 is not.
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

void map_DNCButton::draw() {
  // Done before any drawing to the screen, as it switches the render target and back. At alpha 0
  // the cost of the walk is saved.
  if (dnc_alpha > 0) render_body();
  BarIcon::draw();
  if (dnc_alpha <= 0) return;
  Renderer& r = app().r();
  float alpha = static_cast<float>(dnc_alpha), b = static_cast<float>(dnc_box_border_width);
  float x1 = static_cast<float>(box_X1), y1 = static_cast<float>(box_Y1);
  float x2 = static_cast<float>(box_X2), y2 = static_cast<float>(box_Y2);
  float rad = static_cast<float>(boxRad);
  r.fill_round_rect(x1 - b, y1 - b, x2 + b, y2 + b, rad + b, c_black, alpha);
  r.fill_round_rect(x1, y1, x2, y2, rad, c_white, alpha);
  r.draw_text(textTitleString, (x1 + x2) / 2, static_cast<float>(textTitleY), textTitleFont,
              HAlign::centre, VAlign::middle, c_black, alpha);
  if (body_image_ && body_image_->valid())
    r.draw_surface(*body_image_, static_cast<float>(body_x), static_cast<float>(body_y), alpha);
  draw_fades(alpha);
}

// Where the list goes on past the body's edge, the edge fades into the panel's white.
void map_DNCButton::draw_fades(float alpha) const {
  Renderer& r = app().r();
  constexpr int strips = 8;
  double band = std::round(uH(3)) / strips;
  float x1 = static_cast<float>(body_x), x2 = static_cast<float>(body_x + body_width);
  // With 1000 of content in a body of 400, an offset of -600 leaves 400, which is the end. The
  // pixel of slack keeps a small fraction from counting as more.
  bool more_below = maxScroll + scroll.offset > body_height + 1;
  bool more_above = scroll.offset < -1;
  // A thin bar at the body's right edge tells how much of the list shows, and where.
  if (maxScroll > body_height + 1) {
    double share = body_height / maxScroll;
    // A long list would shrink the bar to a sliver, so it has a least height. Its travel is the
    // body less the bar, so at full scroll it ends at the body's bottom.
    double bar_h = std::max(uH(2), body_height * share);
    double bar_top = body_y + (body_height - bar_h) *
                                  std::clamp(-scroll.offset / (maxScroll - body_height), 0.0, 1.0);
    float bx = static_cast<float>(body_x + body_width + body_gap / 2),
          bw = static_cast<float>(std::max(2.0, uW(0.8)));
    r.fill_round_rect(bx - bw / 2, static_cast<float>(bar_top), bx + bw / 2,
                      static_cast<float>(bar_top + bar_h), bw / 2, scroll_bar_grey, alpha * 0.8f);
  }
  for (int i = 0; i < strips; ++i) {
    float a = alpha * 0.9f * static_cast<float>(i + 1) / strips;
    if (more_below) {
      // The last strip touches the bottom edge; the upper fade below is its mirror image, with the
      // last strip at the top.
      double y1 = body_y + body_height - (strips - i) * band;
      r.fill_rect(x1, static_cast<float>(y1), x2, static_cast<float>(y1 + band), c_white, a);
    }
    if (more_above) {
      double y1 = body_y + (strips - 1 - i) * band;
      r.fill_rect(x1, static_cast<float>(y1), x2, static_cast<float>(y1 + band), c_white, a);
    }
  }
}

void map_DNCButton::report_layout(LayoutReport& report) const {
  BarIcon::report_layout(report);
  // Reported from half opacity on, so a panel that has barely begun to show, or has nearly gone,
  // is left out.
  if (dnc_alpha < 0.5) return;
  Renderer& r = app().r();
  report.add({"dnc-panel", LayoutKind::panel, "",
              LayoutRect::corners(box_X1, box_Y1, box_X2, box_Y2), std::nullopt});
  report.set_clip({body_x, body_y, body_width, body_height});
  double offset = scroll.offset;
  walk([&](DncPart part, const std::string& text, double px, double top) {
    double ty = top + offset;
    // The same test as in render_body(), so that a heading left undrawn is not reported either.
    if (part == DncPart::street && (ty < 0 || ty + look.body_row > body_height)) return;
    Font f = part == DncPart::street ? look.section_font
             : part == DncPart::date ? look.date_font
                                     : look.body_font;
    // Only entries wrap; -1 measures headings and dates without a wrap width, as they are drawn.
    float wrap = part == DncPart::entry ? static_cast<float>(look.wrap_width) : -1.0f;
    double w = r.text_width(f, text, wrap), h = r.text_height(f, text, wrap);
    double left = part == DncPart::date ? px - w : px;
    report.text(text, {body_x + left, body_y + ty, w, h});
  });
  report.clear_clip();
}
