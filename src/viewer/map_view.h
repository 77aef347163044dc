#pragma once
#include <memory>
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"
#include "map_images.h"

// The full-screen map view: fits the map below the title bar and turns touches into zooming,
// turning, panning and swiping to the neighbouring catalogue rows. Its position (`x`, `y`) is the
// map's centre. Its images are decoded off the frame thread: every frame goes on while they
// decode, and the map appears on the frame its pixels are ready.
class MapView : public Component, public LayoutSource {
 public:
  // `images`: the pictures whose decode started before the view was made, if any.
  explicit MapView(std::unique_ptr<MapImages> images = nullptr) : images_(std::move(images)) {}
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  // Timers: one step of the fade-in; the fit once the page arrived; the reset after a pinch or
  // a spring-back; the end of a swipe cycle; the end of the double-tap window; the end of a quarter
  // turn; the end of a double-tap zoom.
  static constexpr int fade_in_timer = 0, fit_timer = 2, reset_timer = 6, swipe_end_timer = 7,
                       double_tap_timer = 8, turn_end_timer = 9, zoom_end_timer = 10;
  void destroyed() override;
  // The page at rest, fully opaque: the library behind it is hidden.
  bool covers_screen() const override;

  // The view. The vertical scale follows the horizontal one at the start of every update; the
  // angle is in degrees, counter-clockwise.
  double image_xscale = 1, image_yscale = 1;
  double image_angle = 0;
  double image_alpha = 0;

  double correct_scale = 1;
  double correct_x = 0, correct_y = 0;
  int orientation = 0;
  double hor_scale = 1, vert_scale = 1, rot_scale = 1;
  int turned = 0;
  double initial_w = 1;
  double v_scale = 1, v_dist = 0, v_ang_now = 0, v_ang_prev = 0;
  int can_pinch = 0;
  int pinching = 0, hold = 0;
  double pan_x = 0, pan_y = 0;
  int swiping = 0, swiped_past_deadzone = 0, auto_swiping = 0;
  std::string swipe_move = "none";
  double swipe_first_x = 0, swipe_offset = 0;
  int map_swipe_init_dir = 0;
  double map_swipe_left_scale = 1, map_swipe_right_scale = 1;
  int tap_number = 0;
  double first_tap_x = 0, first_tap_y = 0;
  int auto_scaling = 0, auto_turning = 0;
  int can_show_turn_arrow = 1;
  double turn_x = 0, turn_y = 0, turn_width = 0;
  Colour turn_colour = c_ltgrey;
  // Where a press turns the map: twice the arrow, at least a finger's size, inside the screen.
  LayoutRect turn_touch() const;
  void report_layout(LayoutReport& report) const override;

  // Viewport: y from `banner_offset` to the bottom of the screen.
  double banner_offset = 0;
  double view_width = 0, view_height = 0;

  // Constants of the gestures, in frames and pixels.
  int tap_timer = 0;
  double tap_proximity = 0;
  double swipe_deadzone_distance = 0;
  double map_swipe_register_amount = 0;
  double min_scale = 0.2, max_scale = 60;
  double fade_amount = 0.25;
  double swipe_tolerance = 0.12;
  double left_strip = 0;
  // Length of every animation but the auto-scale: a third of a second in whole frames.
  int d = 0;
  int auto_scale_frames = 0;

  // The pictures on screen: the open map's fitted level, and the neighbours a swipe brings in
  // (their rows, maps and drawings).
  ImageRef open_map_image;
  ImageRef left_map_image, right_map_image;
  int left_map_row = -1, right_map_row = -1;
  ImageRef left_drawing_image, right_drawing_image;

  // The scale at which an image, upright, fits the viewport.
  double fit_scale(const Image& img) const;

  // The pictures and tiles of the map screen.
  MapImages& images() { return *images_; }
  const MapImages& images() const { return *images_; }
  // A row's picture (its fitted level, or the rest of it) has arrived, or its decode failed.
  void picture_arrived(int row);
  // The map on screen is decoded, or its decode has failed: nothing for it is pending.
  bool image_settled() const;
  // Asks for the pictures of the two rows beside the one on screen, the one the swipe brings in
  // first, and puts those that are ready into the neighbour handles.
  void load_neighbours();
  // How the map is drawn now.
  MapViewport view() const;

 private:
  void fit(bool at_start);
  void straighten(double frames);
  void step_double_tap();
  void step_auto_scale();
  void step_swipe();
  void release_swipe();
  void end_swipe_cycle();
  void step_turn_and_pinch();
  void step_pan();
  void step_release_snap();
  void step_edge_limits();
  void step_wheel();
  void reset_pinch_state();
  void draw_debug();
  void step_images();
  void adopt_current();
  void show_neighbours();

  // Where the running zoom and quarter-turn animations end.
  double zoom_to_ = 1, turn_scale_to_ = 1;
  bool appearing_started_ = false;
  ImageRef turn_icon_;
  std::unique_ptr<MapImages> images_;
  // The fit step came before the map's pixels; the picture is fitted when it arrives.
  bool fit_due_ = false;
  // The store writes of a committed swipe, saved with the catalogue when the swipe ends.
  bool swipe_keys_pending_ = false;
};

// Puts the images (and saved drawings) of the catalogue rows before and after the one on screen
// into the neighbour handles, while swiping between maps is on: those already decoded at once,
// the others as they arrive.
void load_map_images();

bool map_view_exists();

// The box a map is fitted into on this screen: the screen's width, and the height below the title
// bar.
FitBox map_viewport();
