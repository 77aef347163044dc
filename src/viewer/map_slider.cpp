/*
 * Slides the map page in from the right, lets a finger at the left edge drag it out again, and
 * draws the title bar and date that travel with it. Everything hangs on X: 0 is home, just past
 * the screen's width is gone. Timers start the slides, and each slide ends in another timer that
 * settles the page or closes the screen. Meanwhile update derives the map's place, its opacity and
 * the title's centre from X.
 */
#include "map_slider.h"

#include <cmath>

#include "../annotations/map_dnc_button.h"
#include "../annotations/map_notes_button.h"
#include "../annotations/map_paint_button.h"
#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/theme.h"
#include "../library/draw_boxes_controller.h"
#include "../platform/text_units.h"
#include "../settings/pin_screen.h"
#include "hide_map_screen.h"
#include "map_back_button.h"
#include "map_display.h"

namespace {
constexpr Colour date_colour = make_colour(64, 64, 64);
// The slide in and out takes a third of a second, not rounded to whole frames.
constexpr double slide_frames = 0.33 * App::S;
}  // namespace

void mapSlider::create() {
  App& a = app();
  depth = depth::map_bar;
  X = a.screen_w + 3;
  bg_a = 0;
  dateFont = font(1, uW(25), dateMapUsedLastTEXT, 1);
  // dateFont must exist by now, as it is measured here. A text height of 20 on a screen 800 high
  // gives 782.
  dateY = a.screen_h - (a.r().text_height(dateFont, "M") - 2);
  reload_date();
  arm(title_font_timer, 1);
  arm(slide_in_timer, 1);
}

void mapSlider::reload_date() {
  dateMapUsedLast = app().mapData.text(col::date, app().boxnumber_selected);
}

void mapSlider::timer(int n) {
  App& a = app();
  switch (n) {
    case slide_in_timer:
      a.world.animate(this, &X, 0, slide_frames, Ease::linear, arrived_timer);
      break;
    // Let go left of rmW(20) the page goes home, otherwise it leaves, in both cases from where the
    // finger left X.
    case settle_timer:
      if (X < rmW(20))
        a.world.animate(this, &X, 0, slide_frames, Ease::linear, arrived_timer);
      else
        a.world.animate(this, &X, a.screen_w + 3, slide_frames, Ease::linear, slid_away_timer);
      break;
    case title_font_timer: title_font = font(0, 0.6 * a.banner_height, "W", 1); break;
    // X becomes exactly 0 because update and back_key compare it with 0. The map is centred here,
    // since update stops placing it then.
    case arrived_timer:
      X = 0;
      can_hold = 1;
      if (auto* map = a.world.find<mapDisplay>()) map->x = map->correct_x = a.screen_w / 2.0;
      if (auto* paint = a.world.find<map_paintButton>()) paint->sA = 1;
      break;
    case slid_away_timer: hideMapScreen(this, 0); break;
  }
}

void mapSlider::update() {
  App& a = app();
  if (pin_screen_exists()) return;
  World& w = a.world;

  auto* back = w.find<map_backButton>();
  auto* dnc = w.find<map_DNCButton>();
  auto* notes_icon = w.find<map_notesButton>();
  BarIcon* left = dnc ? static_cast<BarIcon*>(dnc) : back;
  // Kept relative to X, which draw adds back: icons at 40 and 680 with X at 0 give 360.
  if (left && notes_icon) map_title_X = std::round((left->x + notes_icon->x) / 2 - X);

  bg_a = (a.screen_w - X) / a.screen_w;

  // Further out, a title already fitted is left alone, because the limit in fit_title moves with
  // X.
  if (set_title == 0 || X < 10) fit_title();
  if (!a.drawing && !a.notes && !a.displayingDNC) edge_drag();

  auto* map = w.find<mapDisplay>();
  if (map) {
    // At rest x is left alone, so a map moved off centre is not pulled back.
    if (X != 0) map->x = a.screen_w / 2.0 + X;
    map->image_alpha = bg_a;
  }
  back_key();
}

void mapSlider::fit_title() {
  App& a = app();
  Renderer& r = a.r();
  auto* notes_icon = a.world.find<map_notesButton>();
  double notes_x = notes_icon ? notes_icon->x : X + a.screen_w;
  double limit = X + 0.7 * notes_x;
  set_title = 1;
  // A timer replaces title_font after create and myTitle can be set from outside, so a change in
  // either measures the title again.
  if (fitted_.text == original_text && fitted_.limit == limit && fitted_.font == title_font &&
      fitted_.shown == myTitle)
    return;
  auto width = [&](std::string_view s) {
    return s.empty() ? 0.0 : static_cast<double>(r.text_width(title_font, std::string(s)));
  };
  std::size_t keep = text_units::fitting_prefix(
      original_text, text_units::boundaries(original_text), limit, width);
  myTitle = keep == original_text.size() ? original_text : original_text.substr(0, keep) + "..";
  fitted_ = {original_text, limit, title_font, myTitle};
}

void mapSlider::edge_drag() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  auto* map = a.world.find<mapDisplay>();
  // Pinching is allowed here first; the steps below forbid it again in the same frame while the
  // finger holds the page.
  if (X < rmW(10) && p.y > a.banner_height) {
    can_hold = 1;
    if (map) map->can_pinch = 1;
  }
  if (!can_hold) return;
  if (p.pressed && p.x < rmW(8) && p.y > a.banner_height && !hold && !modal_layer_up()) {
    hold = 1;
    // A timer still pending would start a slide under the finger.
    disarm(slide_in_timer);
    disarm(settle_timer);
    // The slide in may still be running; the finger takes the page from it.
    a.world.stop_animation(&X);
    if (map) map->can_pinch = 0;
  }
  if (p.down && hold) {
    X = p.x;
    if (map) map->can_pinch = 0;
  }
  if (p.released && hold) {
    hold = 0;
    arm(settle_timer, 1);
  }
}

void mapSlider::back_key() {
  App& a = app();
  if (!a.input.back_pressed) return;
  if (a.drawing || a.notes || a.displayingDNC || X != 0 || pressed_back) return;
  if (modal_layer_up()) return;
  // Set after the checks, so that a press they turn away can be repeated.
  pressed_back = 1;
  if (auto* back = a.world.find<map_backButton>()) {
    back->col = iOS_blue;
    back->arm(map_backButton::close_timer, 1);
  }
}

void mapSlider::draw() {
  App& a = app();
  Renderer& r = a.r();
  auto* lib = a.world.find<drawBoxes_controller>();
  int line = lib ? lib->border_width : 2;
  float bottom = static_cast<float>(a.sbs + a.banner_height);
  float left = static_cast<float>(X);
  r.fill_rect(left, 0, a.screen_w, bottom, theme::banner_gray, 1);
  r.fill_rect(left, bottom, a.screen_w, bottom + line, theme::banner_rule, 1);
  r.draw_text(myTitle, static_cast<float>(X + map_title_X),
              static_cast<float>(a.sbs + a.banner_height / 2), title_font, HAlign::centre,
              VAlign::middle, theme::banner_text, 1);
  if (a.showLastOpenedDate && !dateMapUsedLast.empty()) {
    // On a white strip, so that the date reads over any map.
    std::string date = dateMapUsedLastTEXT + dateMapUsedLast;
    double w = r.text_width(dateFont, date), h = r.text_height(dateFont, date);
    // A text height of 20 gives 5, used both as the margin at the sides and as the corner radius.
    double pad = std::round(h * 0.25);
    r.fill_round_rect(static_cast<float>(X + dateX - pad), static_cast<float>(dateY - h / 2),
                      static_cast<float>(X + dateX + w + pad), static_cast<float>(dateY + h / 2),
                      static_cast<float>(pad), c_white, static_cast<float>(0.8 * bg_a));
    r.draw_text(date, static_cast<float>(X + dateX), static_cast<float>(dateY), dateFont,
                HAlign::left, VAlign::middle, date_colour, static_cast<float>(bg_a));
  }
}

// The date goes to the box selected at this moment, so the selection must still be this map's. It
// is stored before the save is asked for.
void mapSlider::destroyed() {
  App& a = app();
  a.map_out = 0;
  a.mapData.set(col::date, a.boxnumber_selected, createDateString(0));
  a.frame_end_save.catalogue();
}
