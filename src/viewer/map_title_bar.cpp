/*
 * Drives the map page's slide and draws the bar that moves with it. page_offset is the shared
 * state: timers animate it between off screen and 0, an edge drag sets it straight from the
 * finger, and update derives the opacity from it and passes both on to the MapView. Closing ends
 * in slid_away_timer, which asks navigation to close the map screen, or starts from the BACK key,
 * which goes through MapBackButton's own timer. When the bar is destroyed, the catalogue's date
 * for the row on screen is stamped and queued for saving.
 */
#include "map_title_bar.h"

#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/theme.h"
#include "../platform/text_units.h"
#include "map_back_button.h"
#include "map_view.h"
#include "viewer_state.h"

namespace {
constexpr Colour date_colour = make_colour(64, 64, 64);
// The slide in and out takes a third of a second, not rounded to whole frames.
constexpr double slide_frames = 0.33 * App::frames_per_second;

// The icon on an edge of the bar that stands nearest the middle: the title keeps clear of it.
BarIcon* innermost_icon(BarIcon::Edge edge) {
  // With several icons on one edge the largest widths() wins and a tie keeps the first found; an
  // edge without icons gives null, which the callers check.
  BarIcon* inner = nullptr;
  for (auto* icon : app().world.all<BarIcon>())
    if (icon->edge() == edge && (!inner || icon->widths() > inner->widths())) inner = icon;
  return inner;
}
}  // namespace

void MapTitleBar::create() {
  App& a = app();
  depth = depth::map_bar;
  // The 3 extra pixels match border_width: MapView draws that border just left of the page, so it
  // too starts beyond the screen's edge.
  page_offset = a.screen.w + 3;
  bg_a = 0;
  date_font = font(1, size_unit_w(25), last_opened_label, 1);
  date_y = a.screen.h - (a.r().text_height(date_font, "M") - 2);
  reload_date();
  arm(title_font_timer, 1);
  arm(slide_in_timer, 1);
}

void MapTitleBar::reload_date() {
  last_opened_date = app().tables.catalogue.text(col::date, app().map_screen.row);
}

void MapTitleBar::timer(int n) {
  App& a = app();
  switch (n) {
    case slide_in_timer:
      a.world.animate(this, &page_offset, 0, slide_frames, Ease::linear, arrived_timer);
      break;
    case settle_timer:
      // A page let go less than 20 layout units from rest slides back; further out it slides away,
      // and the end of that animation closes the screen.
      if (page_offset < layout_unit_w(20))
        a.world.animate(this, &page_offset, 0, slide_frames, Ease::linear, arrived_timer);
      else
        a.world.animate(this, &page_offset, a.screen.w + 3, slide_frames, Ease::linear,
                        slid_away_timer);
      break;
    case title_font_timer: title_font = font(0, 0.6 * a.screen.banner_height, "W", 1); break;
    case arrived_timer:
      // Set to exactly 0, since back_key, MapView::covers_screen and the map's preloading test the
      // offset for equality with 0.
      page_offset = 0;
      can_hold = 1;
      if (auto* map = a.world.find<MapView>()) map->x = map->correct_x = a.screen.w / 2.0;
      for (auto* icon : a.world.all<BarIcon>()) icon->page_arrived();
      break;
    case slid_away_timer: a.navigation().close_map_screen(this, 0); break;
  }
}

void MapTitleBar::update() {
  App& a = app();
  if (app().navigation().pin_screen_up()) return;
  World& w = a.world;

  auto* left = innermost_icon(BarIcon::Edge::left);
  auto* right = innermost_icon(BarIcon::Edge::right);
  if (left && right) title_x = std::round((left->x + right->x) / 2 - page_offset);

  // Opacity follows the slide: on a screen 1000 wide an offset of 250 gives 0.75, and 1 is reached
  // at rest.
  bg_a = (a.screen.w - page_offset) / a.screen.w;

  // The room depends on page_offset, which changes through the slide, so the title is fitted once
  // and then again when less than 10 pixels from rest.
  if (set_title == 0 || page_offset < 10) fit_title();
  if (!a.state<ViewerState>().painting_on && !a.state<ViewerState>().notes_open &&
      !a.state<ViewerState>().do_not_call_shown)
    edge_drag();

  auto* map = w.find<MapView>();
  if (map) {
    // During a slide the map's centre is tied to the page; at rest x belongs to the map view,
    // whose swipes and pans move it.
    if (page_offset != 0) map->x = a.screen.w / 2.0 + page_offset;
    map->image_alpha = bg_a;
  }
  back_key();
}

void MapTitleBar::fit_title() {
  App& a = app();
  Renderer& r = a.r();
  auto* right = innermost_icon(BarIcon::Edge::right);
  double right_x = right ? right->x : page_offset + a.screen.w;
  double limit = page_offset + 0.7 * right_x;
  set_title = 1;
  // map_title is compared too because a swipe writes the whole title straight into it: two rows
  // with the same long title would otherwise leave it uncut.
  if (fitted_.text == original_text && fitted_.limit == limit && fitted_.font == title_font &&
      fitted_.shown == map_title)
    return;
  auto width = [&](std::string_view s) {
    return s.empty() ? 0.0 : static_cast<double>(r.text_width(title_font, std::string(s)));
  };
  std::size_t keep = text_units::fitting_prefix(
      original_text, text_units::boundaries(original_text), limit, width);
  map_title = keep == original_text.size() ? original_text : original_text.substr(0, keep) + "..";
  fitted_ = {original_text, limit, title_font, map_title};
}

void MapTitleBar::edge_drag() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  auto* map = a.world.find<MapView>();
  // Gives pinching back after a drag. It has to come before the blocks below, which take it away
  // again in the same frame while the edge is held.
  if (page_offset < layout_unit_w(10) && p.y > a.screen.banner_height) {
    can_hold = 1;
    if (map) map->can_pinch = 1;
  }
  if (!can_hold) return;
  if (p.pressed && p.x < layout_unit_w(8) && p.y > a.screen.banner_height && !hold &&
      !modal_layer_up()) {
    hold = 1;
    disarm(slide_in_timer);
    disarm(settle_timer);
    // The slide in may still be running; the finger takes the page from it.
    a.world.stop_animation(&page_offset);
    if (map) map->can_pinch = 0;
  }
  if (p.down && hold) {
    page_offset = p.x;
    if (map) map->can_pinch = 0;
  }
  if (p.released && hold) {
    hold = 0;
    arm(settle_timer, 1);
  }
}

void MapTitleBar::back_key() {
  App& a = app();
  if (!a.input.back_pressed) return;
  if (a.state<ViewerState>().painting_on || a.state<ViewerState>().notes_open ||
      a.state<ViewerState>().do_not_call_shown || page_offset != 0 || pressed_back)
    return;
  if (modal_layer_up()) return;
  // Set before the close is armed, so further presses are ignored while it is pending.
  pressed_back = 1;
  if (auto* back = a.world.find<MapBackButton>()) {
    back->col = bar_icon_blue;
    back->arm(MapBackButton::close_timer, 1);
  }
}

void MapTitleBar::draw() {
  App& a = app();
  Renderer& r = a.r();
  int line = theme::banner_rule_width;
  float bottom = static_cast<float>(a.screen.status_bar_h + a.screen.banner_height);
  float left = static_cast<float>(page_offset);
  r.fill_rect(left, 0, a.screen.w, bottom, theme::banner_gray, 1);
  r.fill_rect(left, bottom, a.screen.w, bottom + line, theme::banner_rule, 1);
  r.draw_text(map_title, static_cast<float>(page_offset + title_x),
              static_cast<float>(a.screen.status_bar_h + a.screen.banner_height / 2), title_font,
              HAlign::centre, VAlign::middle, theme::banner_text, 1);
  if (a.settings.show_last_opened_date && !last_opened_date.empty()) {
    // On a white strip, so that the date reads over any map.
    std::string date = last_opened_label + last_opened_date;
    double w = r.text_width(date_font, date), h = r.text_height(date_font, date);
    double pad = std::round(h * 0.25);
    r.fill_round_rect(
        static_cast<float>(page_offset + date_x - pad), static_cast<float>(date_y - h / 2),
        static_cast<float>(page_offset + date_x + w + pad), static_cast<float>(date_y + h / 2),
        static_cast<float>(pad), c_white, static_cast<float>(0.8 * bg_a));
    r.draw_text(date, static_cast<float>(page_offset + date_x), static_cast<float>(date_y),
                date_font, HAlign::left, VAlign::middle, date_colour, static_cast<float>(bg_a));
  }
}

void MapTitleBar::destroyed() {
  App& a = app();
  a.map_screen.open = 0;
  a.tables.catalogue.set(col::date, a.map_screen.row, make_date_string(0));
  a.frame_end_save.catalogue();
}
