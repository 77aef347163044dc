/*
 * Shows the open map and turns touches and the wheel into zoom, turn, pan and swipe to the
 * neighbouring rows. Pictures come from MapImages: create asks for the row, and adopt_current
 * takes its fitted level once ready. An update first serves pictures and tiles, then runs the
 * gesture steps in a fixed order, since earlier steps set flags (auto_scaling, swiping, pinching,
 * hold) that later ones test. Animations change the scale, the angle and the position, and timers
 * armed for their end put the state into its exact final form.
 */
#include "map_view.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../dialogs/dialog.h"
#include "map_bar_icon.h"
#include "map_title_bar.h"
#include "viewer_state.h"

namespace {
constexpr Colour turn_backing = make_colour(64, 64, 64);
}  // namespace

namespace {
double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Direction from the first point to the second in degrees, counter-clockwise on a screen whose
// y grows downward, from 0 up to 360.
double direction(double x1, double y1, double x2, double y2) {
  // y is negated because it grows downward here: a point straight above gives 90, one straight
  // below gives -90, which is returned as 270.
  double deg = std::atan2(-(y2 - y1), x2 - x1) * 180.0 / M_PI;
  return deg < 0 ? deg + 360 : deg;
}

}  // namespace

void MapView::create() {
  App& a = app();
  // The map screen's frames, summarised in the log when it closes.
  a.screen_frame_times.clear();
  depth = depth::map_view;
  double screen_w = a.screen.w, screen_h = a.screen.h;
  banner_offset = std::round(a.screen.status_bar_h + a.screen.banner_height + 2);
  view_width = screen_w;
  view_height = screen_h - banner_offset;
  correct_x = screen_w / 2;
  correct_y = std::round(banner_offset / 2 + screen_h / 2);
  x = correct_x;
  y = correct_y;
  image_alpha = 0;
  // Swipe, pinch, turn and wheel wait for this flag, which fade_in_timer sets once the map is
  // opaque, or the title bar once the page is near rest.
  can_pinch = 0;

  // Durations are counted in frames: at 60 a second the second tap must come within 13, a zoom or
  // turn takes 20 and the spring back to the fit 6.
  tap_timer = static_cast<int>(std::round(App::frames_per_second / 4.5));
  tap_proximity = layout_unit_w(5);
  swipe_deadzone_distance = layout_unit_w(4);
  map_swipe_register_amount = layout_unit_w(35);
  left_strip = layout_unit_w(10);
  d = static_cast<int>(std::round(0.33 * App::frames_per_second));
  auto_scale_frames = static_cast<int>(std::round(0.1 * App::frames_per_second));

  turn_width = size_unit_w(5.2);
  // The disc drawn behind the arrow has a radius of 0.68 turn_width, so a centre 0.7 turn_width
  // from both edges leaves it just inside the screen.
  turn_x = std::round(screen_w - 0.7 * turn_width);
  turn_y = std::round(screen_h - 0.7 * turn_width);
  int side = std::max(1, static_cast<int>(std::round(turn_width)));
  turn_icon_ = a.icon("rotate", side, side);
  can_show_turn_arrow = 1;
  arm(fade_in_timer, 1);
  // The row's decode may have started on the tap that opened the screen; the picture is decoded
  // while the page slides in.
  open_map_image.reset();
  if (!images_)
    images_ = std::make_unique<MapImages>(a.background_work, FitBox{screen_w, view_height},
                                          a.options().tile_cache_bytes);
  images_->set_owner(id());
  images_->want(a.map_screen.row, DecodePriority::current);
  adopt_current();
}

void MapView::destroyed() {
  App& a = app();
  log_line("Frame times of the map screen: " + a.screen_frame_times.summary());
  // If the screen closes between a swipe's release and its end, end_swipe_cycle has not stored the
  // new row's keys, so they are stored here.
  if (swipe_keys_pending_) {
    a.frame_end_save.key("msg", "last_map_used_name", a.facts.last_map_used_name);
    a.frame_end_save.key("data", "last_map_number", static_cast<double>(a.facts.last_map_number));
  }
  open_map_image.reset();
  left_map_image.reset();
  right_map_image.reset();
  left_drawing_image.reset();
  right_drawing_image.reset();
  // Cancels the decodes still running and frees every texture, while the app is there to say so.
  images_.reset();
}

bool MapView::covers_screen() const {
  auto* bar = app().world.find<MapTitleBar>();
  return bar && bar->page_offset == 0 && bar->bg_a >= 1;
}

double MapView::fit_scale(const Image& img) const {
  return fitted_scale(img.width(), img.height(),
                      FitBox{static_cast<double>(app().screen.w), view_height});
}

bool MapView::image_settled() const {
  const MapPicture* p = images_ ? images_->find(app().map_screen.row) : nullptr;
  return !p || p->settled();
}

// One scale is enough, as update keeps image_yscale equal to image_xscale; the top is
// banner_offset because the banner covers what lies above.
MapViewport MapView::view() const {
  App& a = app();
  return MapViewport{x,
                     y,
                     image_xscale,
                     image_angle,
                     0,
                     banner_offset,
                     static_cast<double>(a.screen.w),
                     static_cast<double>(a.screen.h)};
}

void MapView::picture_arrived(int row) {
  if (!images_) return;
  if (row == app().map_screen.row) adopt_current();
  if (swiping && swiped_past_deadzone) show_neighbours();
}

void MapView::adopt_current() {
  App& a = app();
  // A picture already shown is kept, so a later arrival for the same row does not undo the user's
  // zoom.
  if (open_map_image) return;
  const MapPicture* p = images_->find(a.map_screen.row);
  if (!p || !p->ready()) return;
  open_map_image = p->levels[0].image;
  // fit_timer may have fired before there was a picture; its fit is made up for here.
  if (fit_due_) {
    fit_due_ = false;
    fit(true);
  }
}

void MapView::step_images() {
  App& a = app();
  int row = a.map_screen.row;
  const MapPicture* p = images_->find(row);
  // Once the map has settled (on screen, the page at rest, no swipe), the rows beside it are
  // decoded, so that the next swipe finds them ready.
  auto* bar = a.world.find<MapTitleBar>();
  bool settled =
      bar && bar->page_offset == 0 && !swiping && !auto_swiping && can_pinch && p && p->settled();
  // One after the other, the next row first: a single decode's buffers at a time, and a worker
  // left free for tiles.
  if (settled && a.state<ViewerState>().can_swipe_maps) {
    const MapPicture* next = images_->find(row + 1);
    if (row + 1 < a.tables.catalogue.height() && !next)
      images_->want(row + 1, DecodePriority::other_side);
    else if (!next || next->settled())
      images_->want(row - 1, DecodePriority::other_side);
    // A wanted row can move the pictures in memory.
    p = images_->find(row);
  }
  // From a swipe's release to its end the row is already the new one while open_map_image is still
  // the old map. Comparing them keeps tiles from being prepared for one picture under another
  // one's view.
  if (p && p->ready() && open_map_image == p->levels[0].image)
    images_->tiles().update(id(), *p, view());
}

void MapView::load_neighbours() {
  App& a = app();
  int row = a.map_screen.row;
  // A finger moving right brings in the previous row.
  bool previous_first = map_swipe_init_dir == -1;
  images_->want(previous_first ? row - 1 : row + 1, DecodePriority::swipe_side);
  images_->want(previous_first ? row + 1 : row - 1, DecodePriority::other_side);
  // -1 stands for no neighbour, at either end of the catalogue, and makes fill skip that side.
  left_map_row = row > 0 ? row - 1 : -1;
  right_map_row = row < a.tables.catalogue.height() - 1 ? row + 1 : -1;
  left_map_image.reset();
  left_drawing_image.reset();
  right_map_image.reset();
  right_drawing_image.reset();
  show_neighbours();
}

void MapView::show_neighbours() {
  // A neighbour's drawing comes with the rest of its picture, after its fitted level.
  auto fill = [&](int num, ImageRef& map, ImageRef& drawing, double& scale) {
    if (num < 0) return;
    const MapPicture* p = images_->find(num);
    if (!p || !p->ready()) return;
    if (!drawing) drawing = p->drawing;
    if (map) return;
    map = p->levels[0].image;
    scale = fit_scale(*map);
  };
  fill(left_map_row, left_map_image, left_drawing_image, map_swipe_left_scale);
  fill(right_map_row, right_map_image, right_drawing_image, map_swipe_right_scale);
}

// Finds the scales at which the map fits upright and turned. With at_start it also centres and
// straightens the map and makes the fit the new baseline; end_swipe_cycle passes false and sets
// those itself.
void MapView::fit(bool at_start) {
  App& a = app();
  if (!open_map_image) return;
  const Image& img = *open_map_image;
  double screen_w = a.screen.w;
  orientation = img.width() >= img.height() ? 0 : 1;
  hor_scale = scale_sprite(img, 0, screen_w);
  vert_scale = scale_sprite(img, 1, view_height);
  // Turned a quarter, the map's height lies across the screen and its width along it; the
  // smaller of the two fits keeps a turned map inside the viewport on wide screens too.
  rot_scale = std::min(scale_sprite(img, 0, view_height), scale_sprite(img, 1, screen_w));
  double s;
  if (orientation == 0) {
    // A map of 2000 x 1500 in a viewport of 1000 x 600: the width gives 0.5, but 750 pixels of
    // height overflow, so the height's 0.4 is taken.
    s = hor_scale;
    // On a screen wider than the map's proportions the width alone would overflow the height.
    if (img.height() * s > view_height + 1) hor_scale = s = vert_scale;
  } else {
    s = vert_scale;
    if (img.width() * s > screen_w) vert_scale = s = scale_sprite(img, 0, screen_w);
  }
  image_xscale = image_yscale = s;
  if (!at_start) return;
  x = correct_x = screen_w / 2;
  y = correct_y;
  image_angle = 0;
  // correct_scale is the fit that zooms return to; initial_w is the scale from which a pinch is
  // measured, image_xscale = initial_w / v_scale.
  correct_scale = initial_w = s;
  reset_pinch_state();
  auto_scaling = 0;
}

void MapView::reset_pinch_state() {
  v_scale = 1;
  v_dist = v_ang_prev = v_ang_now = 0;
}

void MapView::straighten(double frames) {
  // An angle past the halfway mark goes on to the full turn rather than back: an unturned map at
  // 200 ends at 360, at 170 it ends at 0; a turned one at 100 ends at 270, which looks the same as
  // -90.
  double to = image_angle;
  if (turned == 0) {
    if (image_angle == 0) return;
    to = image_angle > 179 ? 360 : 0;
  } else {
    if (image_angle == -90) return;
    to = image_angle > 89 ? 270 : -90;
  }
  app().world.animate(this, &image_angle, to, frames, Ease::cubic_out);
}

void MapView::timer(int n) {
  App& a = app();
  World& w = a.world;
  switch (n) {
    case fade_in_timer:
      // The timer arms itself again while the map fades in, so this guard asks for the fit once.
      if (!appearing_started_) {
        appearing_started_ = true;
        arm(fit_timer, 1);
      }
      // While there is a title bar, its update overwrites image_alpha with the page's opacity, so
      // the map's fade follows the slide.
      if (image_alpha < 1) {
        image_alpha = std::min(1.0, image_alpha + fade_amount);
        arm(fade_in_timer, 1);
      } else {
        can_pinch = 1;
      }
      break;
    case fit_timer:
      if (open_map_image)
        fit(true);
      else
        fit_due_ = true;
      break;
    case reset_timer:
      // Ends the spring back from too small a scale. The animations are stopped first, or a
      // further step of theirs could overwrite the exact values set below.
      w.stop_animation(&image_xscale);
      w.stop_animation(&image_angle);
      auto_scaling = auto_swiping = hold = pinching = swiping = 0;
      can_pinch = 1;
      swipe_move = "none";
      image_xscale = image_yscale = initial_w = correct_scale;
      reset_pinch_state();
      image_angle = turned ? -90 : 0;
      x = correct_x;
      y = correct_y;
      break;
    case swipe_end_timer: end_swipe_cycle(); break;
    case double_tap_timer: tap_number = 0; break;
    case turn_end_timer:
      // The timer fires on the animation's last frame, before its last step: take its end.
      if (w.animating(&image_xscale)) image_xscale = image_yscale = turn_scale_to_;
      w.stop_animation(&image_xscale);
      w.stop_animation(&image_angle);
      image_angle = turned ? -90 : 0;
      auto_turning = 0;
      // The fit for this direction becomes the new baseline, so pinch, double tap and swipe
      // compare with it rather than with the one before the turn.
      correct_scale = initial_w = image_xscale;
      v_scale = 1;  // the next pinch starts from the new fit
      turn_colour = c_ltgrey;
      break;
    case zoom_end_timer:
      if (w.animating(&image_xscale)) {
        image_xscale = image_yscale = zoom_to_;
        w.stop_animation(&image_xscale);
        // Armed here in place of the timer given to the animation that was just stopped; it takes
        // tap_number from 2 back to 0.
        arm(double_tap_timer, d);
      }
      initial_w = image_xscale;
      v_scale = 1;
      auto_scaling = 0;
      break;
  }
}

void MapView::update() {
  App& a = app();
  // Runs ahead of the return below, so pictures and tiles keep coming in behind notes and dialogs.
  step_images();
  if (a.state<ViewerState>().notes_open || a.state<ViewerState>().do_not_call_shown ||
      modal_layer_up())
    return;
  step_wheel();
  // Animations drive image_xscale alone; this copy keeps the map's proportions.
  image_yscale = image_xscale;
  auto* bar = a.world.find<MapTitleBar>();
  if (a.input.finger[1].down || (bar && bar->hold)) tap_number = 0;
  step_double_tap();
  step_auto_scale();
  step_swipe();
  step_turn_and_pinch();
  step_pan();
  step_release_snap();
  step_edge_limits();
}

void MapView::step_wheel() {
  App& a = app();
  if (a.device() != DeviceKind::desktop || a.input.wheel == 0) return;
  // Not while a gesture, an animation or the paint tool has the map.
  if (!can_pinch || auto_scaling || auto_turning || auto_swiping ||
      a.state<ViewerState>().painting_on)
    return;
  // The wheel stays within the pinch's bounds and leaves the pinch state so that the next pinch
  // goes on from the wheel's scale.
  double s = image_xscale + 0.2 * a.input.wheel;
  // The scale is initial_w / v_scale, so the pinch's limits on v_scale swap ends here: the largest
  // v_scale gives the smallest map. A scale left under the fit is brought back by step_auto_scale.
  s = std::clamp(s, initial_w / max_scale, initial_w / min_scale);
  image_xscale = image_yscale = s;
  v_scale = initial_w / s;
}

void MapView::step_double_tap() {
  App& a = app();
  if (auto_scaling || auto_turning || a.state<ViewerState>().painting_on) return;
  const Pointer& f0 = a.input.finger[0];
  const Pointer& f1 = a.input.finger[1];
  // tap_number is 1 between the two presses. A finger that drifts too far clears it, and because
  // this runs before the press is handled, a second press far away counts as a first tap.
  if (tap_number == 1 && distance(f0.x, f0.y, first_tap_x, first_tap_y) >= tap_proximity &&
      f0.x > left_strip) {
    tap_number = 0;
    disarm(double_tap_timer);
  }
  if (!f0.pressed || f0.y <= a.screen.status_bar_h + a.screen.banner_height || f1.down) return;
  if (tap_number == 0) {
    first_tap_x = f0.x;
    first_tap_y = f0.y;
    tap_number = 1;
    arm(double_tap_timer, tap_timer);
    return;
  }
  tap_number = 2;
  auto_scaling = 1;
  swiping = auto_swiping = pinching = 0;
  // With a fit of 0.5, a map at the fit zooms to 1.5 and one at 0.8 goes back to 0.5.
  zoom_to_ = image_xscale <= correct_scale ? 3 * correct_scale : correct_scale;
  a.world.animate(this, &image_xscale, zoom_to_, d, Ease::cubic_out, double_tap_timer, d);
  arm(zoom_end_timer, d);
  straighten(d);
}

// A map left smaller than its fit, by a pinch or the wheel, grows back to it once the second
// finger is up; reset_timer then recentres it.
void MapView::step_auto_scale() {
  App& a = app();
  if (a.input.finger[1].down || image_xscale >= correct_scale || auto_scaling || auto_turning)
    return;
  // Holds the other gesture steps off until reset_timer clears it; without it the animation would
  // be started again on the next frame.
  auto_scaling = 1;
  a.world.animate(this, &image_xscale, correct_scale, auto_scale_frames, Ease::cubic_out);
  arm(reset_timer, auto_scale_frames);
  straighten(auto_scale_frames);
}

void MapView::step_swipe() {
  App& a = app();
  if (!can_pinch || auto_scaling || a.state<ViewerState>().painting_on ||
      a.state<ViewerState>().notes_open || a.state<ViewerState>().do_not_call_shown ||
      auto_swiping || hold || auto_turning)
    return;
  const Pointer& f0 = a.input.finger[0];
  const Pointer& f1 = a.input.finger[1];
  if (f0.down && f0.x > left_strip && f0.y > banner_offset && !f1.down && !pinching && !swiping &&
      a.state<ViewerState>().can_swipe_maps &&
      std::fabs(image_xscale - correct_scale) <= swipe_tolerance) {
    // swiping starts with the touch itself, but the map stays put until the finger passes the
    // deadzone. swipe_offset remembers where the map was taken, relative to its centre.
    swiping = 1;
    swipe_first_x = f0.x;
    swipe_offset = f0.x - x;
  }
  if (!swiping || !(f0.down || f0.released)) return;
  if (!swiped_past_deadzone && std::fabs(f0.x - swipe_first_x) > swipe_deadzone_distance) {
    swiped_past_deadzone = 1;
    log_line("swiped past deadzone");
    // Set before load_map_images, which leads to load_neighbours, where it chooses the row to
    // decode first.
    map_swipe_init_dir = f0.x > swipe_first_x ? -1 : 1;
    load_map_images();
  }
  // Taking off the deadzone avoids a jump when it is crossed: with a deadzone of 40, the map's
  // centre at 500 and a finger going from 300 to 341, x becomes 341 + 200 - 40 = 501.
  if (swiped_past_deadzone && map_swipe_init_dir != 0)
    x = f0.x - swipe_offset +
        (map_swipe_init_dir == -1 ? -swipe_deadzone_distance : swipe_deadzone_distance);
  if (f0.released) release_swipe();
}

void MapView::release_swipe() {
  App& a = app();
  double screen_w = a.screen.w;
  const Pointer& f0 = a.input.finger[0];
  log_line("Released Swipe");
  auto_swiping = 1;
  map_swipe_init_dir = 0;
  // The default is back to the centre; touches that never passed the deadzone end this way too.
  double target = screen_w / 2;
  int row = a.map_screen.row;
  if (std::fabs(f0.x - swipe_first_x) > map_swipe_register_amount) {
    if (f0.x < swipe_first_x) {
      target = -screen_w / 2;
      swipe_move = "left";
    } else {
      target = 1.5 * screen_w;
      swipe_move = "right";
    }
  }
  if ((swipe_move == "right" && row <= 0) ||
      (swipe_move == "left" && row >= a.tables.catalogue.height() - 1)) {
    swipe_move = "none";
    target = screen_w / 2;
  }
  if (swipe_move != "none") {
    int next = swipe_move == "right" ? row - 1 : row + 1;
    // The row changes at release, while the old picture still slides out; end_swipe_cycle swaps
    // the picture once the slide has ended.
    a.map_screen.row = next;
    std::string title = short_title(a.tables.catalogue.text(col::title, next));
    if (auto* bar = a.world.find<MapTitleBar>()) {
      bar->original_text = title;
      bar->map_title = title;
      bar->last_opened_date = a.tables.catalogue.text(col::date, next);
    }
    a.facts.last_map_used_name = title;
    a.facts.last_map_number = next;
    // Stored with the catalogue's date stamp when the swipe ends: one save for the swipe.
    swipe_keys_pending_ = true;
    for (auto* icon : a.world.all<BarIcon>()) icon->map_swiped();
  }
  a.world.animate(this, &x, target, d, Ease::cubic_out, swipe_end_timer, 1);
}

void MapView::end_swipe_cycle() {
  App& a = app();
  int row = a.map_screen.row;
  if (swipe_move != "none") {
    bool right = swipe_move == "right";
    // If the neighbour was visible during the swipe, its scale is kept, so that the map does not
    // change size as it becomes the open one.
    bool shown = (right ? left_map_image : right_map_image) != nullptr;
    double kept = right ? map_swipe_left_scale : map_swipe_right_scale;
    open_map_image.reset();
    // The map just left stays as the neighbour on the other side; the row beyond it goes.
    images_->keep_around(row);
    images_->want(row, DecodePriority::current);
    const MapPicture* p = images_->find(row);
    if (p && p->ready()) open_map_image = p->levels[0].image;
    fit_due_ = !open_map_image;
    image_angle = 0;
    for (auto* icon : a.world.all<BarIcon>()) icon->map_changed();
    fit(false);
    turned = 0;
    if (open_map_image) image_xscale = image_yscale = shown ? kept : fit_scale(*open_map_image);
    x = correct_x = a.screen.w / 2.0;
    y = correct_y;
    correct_scale = initial_w = image_xscale;
    reset_pinch_state();
  }
  // From here on the steps also serve a swipe that went back, which ends with the same row stamped
  // again.
  auto_swiping = swiping = swiped_past_deadzone = 0;
  left_map_image.reset();
  right_map_image.reset();
  left_drawing_image.reset();
  right_drawing_image.reset();
  swipe_move = "none";
  // One save, once the frame is drawn, for the swipe's keys and the catalogue's date stamp.
  if (swipe_keys_pending_) {
    a.frame_end_save.key("msg", "last_map_used_name", a.facts.last_map_used_name);
    a.frame_end_save.key("data", "last_map_number", static_cast<double>(a.facts.last_map_number));
    swipe_keys_pending_ = false;
  }
  a.tables.catalogue.set(col::date, row, make_date_string(0));
  a.frame_end_save.catalogue();
  if (auto* bar = a.world.find<MapTitleBar>()) bar->reload_date();
}

void MapView::step_turn_and_pinch() {
  App& a = app();
  if (!can_pinch || auto_scaling || a.state<ViewerState>().painting_on ||
      a.state<ViewerState>().notes_open || a.state<ViewerState>().do_not_call_shown ||
      auto_swiping || auto_turning)
    return;
  const Pointer& f0 = a.input.finger[0];
  const Pointer& f1 = a.input.finger[1];
  LayoutRect turn = turn_touch();
  if (can_show_turn_arrow && f0.pressed &&
      in_bounds(f0.x, f0.y, turn.x, turn.y, turn.right(), turn.bottom())) {
    // step_swipe has run already this frame and may have taken the press on the arrow as the start
    // of a swipe; this takes it back.
    swiping = hold = 0;
    turn_colour = bar_icon_blue;
    auto_turning = 1;
    arm(turn_end_timer, d);
    log_line("Rotate Image:");
    if (turned == 0) {
      turned = 1;
      turn_scale_to_ = rot_scale;
      a.world.animate(this, &image_angle, -90, d, Ease::cubic_out);
    } else {
      turned = 0;
      turn_scale_to_ = orientation == 0 ? hor_scale : vert_scale;
      a.world.animate(this, &image_angle, 0, d, Ease::cubic_out);
    }
    a.world.animate(this, &image_xscale, turn_scale_to_, d, Ease::cubic_out);
    // The turn ends at the fitted scale, where nothing else would bring a panned map back.
    a.world.animate(this, &x, correct_x, d, Ease::cubic_out);
    a.world.animate(this, &y, correct_y, d, Ease::cubic_out);
    return;
  }
  if (f1.pressed && !swiped_past_deadzone) {
    swiping = 0;
    pinching = 1;
    hold = 0;
    // Multiplying by v_scale lets the pinch go on from the current scale. With initial_w 0.5,
    // v_scale 0.5 and fingers 200 apart, v_dist is 100: the scale stays 1 at first, and 400 apart
    // gives v_scale 0.25 and scale 2, if the limits allow.
    v_dist = distance(f0.x, f0.y, f1.x, f1.y) * v_scale;
    v_ang_now = direction(f0.x, f0.y, f1.x, f1.y);
    v_ang_prev = image_angle;
  }
  if (f0.down && f1.down && pinching && v_dist != 0) {
    // The floor of 1 avoids a division by zero when both fingers report the same point.
    v_scale =
        std::clamp(v_dist / std::max(1.0, distance(f0.x, f0.y, f1.x, f1.y)), min_scale, max_scale);
    image_xscale = image_yscale = initial_w / v_scale;
    // Crossing 0 degrees needs no special case: a line going from 350 to 10 adds -340, the same
    // position as 20.
    image_angle = v_ang_prev - (v_ang_now - direction(f0.x, f0.y, f1.x, f1.y));
  }
  if (!f0.down || !f1.down) pinching = 0;
}

void MapView::step_pan() {
  App& a = app();
  auto* bar = a.world.find<MapTitleBar>();
  const Pointer& f0 = a.input.finger[0];
  const Pointer& f1 = a.input.finger[1];
  bool may = bar && !auto_turning && !auto_scaling && !a.state<ViewerState>().painting_on &&
             !a.state<ViewerState>().notes_open && !bar->hold && !pinching;
  if (!(may && f0.down && !f1.down && f0.y > banner_offset && image_xscale > correct_scale)) {
    hold = 0;
    return;
  }
  if (!hold && f0.x > left_strip) {
    hold = 1;
    swiping = 0;
    pan_x = f0.x;
    pan_y = f0.y;
  }
  if (!hold) return;
  x += f0.x - pan_x;
  y += f0.y - pan_y;
  pan_x = f0.x;
  pan_y = f0.y;
}

void MapView::step_release_snap() {
  if (app().input.finger[0].released && !swiping && !hold && image_xscale <= correct_scale &&
      x != correct_x)
    x = correct_x;
}

void MapView::step_edge_limits() {
  App& a = app();
  // The map may be dragged past its edges while held; the gap closes after the release.
  if (swiping || hold || image_xscale <= correct_scale || !open_map_image) return;
  const Image& img = *open_map_image;
  double rad = image_angle * M_PI / 180.0;
  double hw = img.width() * image_xscale / 2, hh = img.height() * image_yscale / 2;
  double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
  // Half the width and height of the turned map's bounding box: at 90 degrees they swap, giving hh
  // and hw.
  double half_w = hw * c + hh * s, half_h = hw * s + hh * c;
  double left = x - half_w, right = x + half_w, top = y - half_h, bottom = y + half_h;
  double screen_w = a.screen.w, screen_h = a.screen.h;
  double dx = 0, dy = 0;
  // A frame closes half of a gap, 80 to 40 to 20, until at most 0.1 is left. With gaps on both
  // sides the halves combine to centre the map: 60 left and 20 right move it by -30 + 10 = -20,
  // leaving 40 and 40.
  if (left > 0.1) dx -= left / 2;
  if (screen_w - right > 0.1) dx += (screen_w - right) / 2;
  if (top - banner_offset > 0.1) dy -= (top - banner_offset) / 2;
  if (screen_h - bottom > 0.1) dy += (screen_h - bottom) / 2;
  x += dx;
  y += dy;
}

void MapView::draw() {
  App& a = app();
  Renderer& r = a.r();
  auto* bar = a.world.find<MapTitleBar>();
  double page_x = bar ? bar->page_offset : 0;
  float page_a = static_cast<float>(bar ? bar->bg_a : image_alpha);
  float screen_w = static_cast<float>(a.screen.w), screen_h = static_cast<float>(a.screen.h);
  float left = static_cast<float>(page_x);
  r.fill_rect(left, 0, screen_w, screen_h, bar ? bar->bg_col : c_white, page_a);
  int edge = bar ? bar->border_width : 3;
  r.fill_rect(left - edge, 0, left, screen_h, bar ? bar->bg_border_col : c_grey, page_a);

  float alpha = static_cast<float>(image_alpha);
  if (alpha > 0) {
    if (open_map_image) {
      // The picture's level for this scale, and over it the tiles of a zoomed-in view.
      const MapPicture* p = images_ ? images_->find(a.map_screen.row) : nullptr;
      // False while a released swipe slides out, when the row already names another picture; the
      // old one is then drawn from open_map_image alone.
      bool own = p && p->ready() && p->levels[0].image == open_map_image;
      const Image& img = own ? *p->level_for(image_xscale) : *open_map_image;
      // Tiles turned off the right angles may leave hairline seams; the picture under them
      // fills those.
      bool upright = std::fmod(std::fabs(image_angle), 90.0) == 0;
      bool tiled = own && images_->tiles().covers(*p, view());
      if (own) {
        // Enlarged while the view moves (a zoom or a pinch), the picture is sampled nearest where
        // linear enlargement is costly; at rest, and wherever it is reduced, linear.
        double texels = 1;  // the level's pixels per full-size pixel
        // A level 1000 wide of a map 4000 wide has 0.25; at scale 0.5 it is drawn enlarged
        // twofold.
        for (auto& l : p->levels)
          if (l.image.get() == &img) texels = static_cast<double>(l.width) / p->info.width;
        // The tiny margin keeps rounding from counting a level drawn one to one as enlarged.
        bool enlarged = image_xscale > texels * (1.0 + 1e-9);
        bool cheap = enlarged && images_->tiles().moving() && r.linear_enlargement_is_costly();
        r.set_sampling(img, cheap ? Sampling::nearest : Sampling::linear);
      }
      if (!tiled || !upright)
        r.draw_image(img, static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(image_xscale), static_cast<float>(image_yscale),
                     static_cast<float>(image_angle), c_white, alpha);
      if (tiled) images_->tiles().draw(*p, view(), alpha);
    }
    if (swiping && swiped_past_deadzone) {
      // The neighbours hang one screen width to either side of x, so they move with the swipe and
      // its closing animation.
      if (left_map_image)
        r.draw_image(*left_map_image, static_cast<float>(x - screen_w), static_cast<float>(y),
                     static_cast<float>(map_swipe_left_scale),
                     static_cast<float>(map_swipe_left_scale), 0, c_white, alpha);
      if (right_map_image)
        r.draw_image(*right_map_image, static_cast<float>(x + screen_w), static_cast<float>(y),
                     static_cast<float>(map_swipe_right_scale),
                     static_cast<float>(map_swipe_right_scale), 0, c_white, alpha);
    }
  }
  if (can_show_turn_arrow && turn_icon_) {
    // A dark disc under the light arrow keeps it readable over any map; it ends inside the
    // screen.
    r.fill_circle(static_cast<float>(page_x + turn_x), static_cast<float>(turn_y),
                  static_cast<float>(0.68 * turn_width), turn_backing, 0.85f);
    // Drawn at scale 1, as create asked for the icon at turn_width's pixel size.
    r.draw_image(*turn_icon_, static_cast<float>(page_x + turn_x), static_cast<float>(turn_y), 1, 1,
                 0, turn_colour, 1);
  }
  if (a.debug.overlay) draw_debug();
}

LayoutRect MapView::turn_touch() const {
  const App& a = app();
  // For a turn_width of 40 on a screen 1000 wide the side is 80, unless min_touch is larger;
  // centred on 972 the area would reach 1012, so it is moved left to start at 920.
  double side = std::max(2 * turn_width, min_touch());
  LayoutRect t = LayoutRect::around(turn_x, turn_y, side, side);
  // In the screen's corner the area reaches out from the corner instead.
  t.x = std::min(t.x, a.screen.w - side);
  t.y = std::min(t.y, a.screen.h - side);
  return t;
}

void MapView::report_layout(LayoutReport& report) const {
  if (!can_show_turn_arrow || !turn_icon_) return;
  // The arrow slides in with the title bar; it takes presses where it rests.
  auto* bar = app().world.find<MapTitleBar>();
  double slide = bar ? bar->page_offset : 0;
  report.add({"rotate", LayoutKind::icon, "",
              LayoutRect::around(slide + turn_x, turn_y, turn_width, turn_width), turn_touch()});
}

void MapView::draw_debug() {
  App& a = app();
  Renderer& r = a.r();
  const std::pair<const char*, double> rows[] = {{"can_pinch", can_pinch},
                                                 {"pinching", pinching},
                                                 {"hold", hold},
                                                 {"swiping", swiping},
                                                 {"swiped_past_deadzone", swiped_past_deadzone},
                                                 {"auto_swiping", auto_swiping},
                                                 {"auto_scaling", auto_scaling},
                                                 {"auto_turning", auto_turning},
                                                 {"tap_number", tap_number},
                                                 {"turned", turned},
                                                 {"scale", image_xscale},
                                                 {"correct_scale", correct_scale},
                                                 {"initial_w", initial_w},
                                                 {"v_scale", v_scale},
                                                 {"angle", image_angle}};
  Font f{1, 5};
  float line = r.text_height(f, "M") + 2;
  float top = static_cast<float>(a.screen.h / 2.0 - line * std::size(rows) / 2);
  for (std::size_t i = 0; i < std::size(rows); ++i)
    r.draw_text(std::string(rows[i].first) + " " + number_text(rows[i].second) +
                    (i == 0 ? "  " + swipe_move : ""),
                static_cast<float>(a.screen.w / 2.0), top + line * static_cast<float>(i), f,
                HAlign::centre, VAlign::top, c_black, 1);
}

// Called by step_swipe when the deadzone is passed; without a map view, or with swiping off,
// nothing is decoded.
void load_map_images() {
  App& a = app();
  if (!a.state<ViewerState>().can_swipe_maps) return;
  if (auto* map = a.world.find<MapView>()) map->load_neighbours();
}

bool map_view_exists() { return app().world.exists<MapView>(); }

// Has to use the same arithmetic as MapView::create, so that a picture fitted to this box also
// fits the view that shows it.
FitBox map_viewport() {
  App& a = app();
  double banner_offset = std::round(a.screen.status_bar_h + a.screen.banner_height + 2);
  return FitBox{static_cast<double>(a.screen.w), a.screen.h - banner_offset};
}
