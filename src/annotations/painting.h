#pragma once
#include <array>
#include <string>

#include "../platform/renderer.h"
#include "../viewer/map_bar_icon.h"
#include "multi_finger_tap.h"
#include "paint_history.h"
#include "paint_tools.h"

// The paint icon at the right end of the map title bar and the painting it switches on and off.
// While painting (`painting_on` = 1) the tool row shows under the title bar, the map's gestures are
// off, and finger 0 draws into the drawing layer, a screen overlay that follows the map sideways
// only. With `save_map_drawings` on, the layer is saved as the row's PNG when painting ends and
// shown again whenever the map is on screen; with it off, the drawing fades away. A two-finger
// tap undoes the last step of this painting session, a three-finger tap redoes it (Ctrl+Z and
// Ctrl+Shift+Z on the desktop).
class Painting : public BarIcon {
 public:
  Painting() : BarIcon("paint", Edge::right, 1) {}
  void create() override;
  void update() override;
  void draw() override;
  void report_layout(LayoutReport& report) const override;
  void timer(int n) override;
  void destroyed() override;
  // The layer shows at full opacity once the page is in, and is built anew for the map a swipe
  // brought.
  void page_arrived() override { layer_alpha = 1; }
  void map_changed() override;

  // Timers: fade the layer out and free it; save the drawing (and leave, when
  // `destroy_after_save` is set); end painting because another panel opens.
  static constexpr int fade_timer = 1, save_timer = 2, end_for_panel_timer = 3;

  // Builds the drawing layer of the current row from its saved file; the previous layer when
  // nothing was loaded.
  SurfaceRef create_paint_surface();
  void free_layer() { layer.reset(); }
  // Draws the layer with its left edge at x and its top at `layer_top`, at opacity `layer_alpha`.
  void draw_layer(double layer_x) const;
  // Where the layer stands now: following the map sideways, or 0 while the map is zoomed in
  // with the page at rest.
  double layer_x() const;

  int active = 0;
  std::string mode = "draw";
  Colour brush_colour = c_black;
  double width = 1;
  double layer_alpha = 0;
  int fading = 0;
  int destroy_after_save = 0;
  int empty_surface = 0;
  double mx = 0, my = 0, mxp = 0, myp = 0;
  int released = 2;
  int pressed_below_tools = 0;
  double layer_top = 0, swipe_image_y = 0;
  std::array<Colour, 17> rainbow{};
  int rainbow_step = 0;
  SurfaceRef layer;

  // The tool row and the state of a touch on it.
  PaintTools tools;
  int sizing = 0, picking = 0, clear_held = 0;
  double preview_scale = 1;
  // The steps of this painting session that can be undone.
  PaintHistory history;

  // Saves the drawing of the current row. False when the file could not be written: the old
  // file and column 1 are then as they were, the reason is logged and the user told (unless
  // `tell` is off).
  bool save_drawing(bool tell = true);
  void undo();
  void redo();

 private:
  void start_painting();
  void end_painting();
  void keep_colour();
  void rebuild_lost_layer();
  bool press_on_icon() const;
  void use_tools();
  void stroke();
  void end_stroke();
  void follow_gestures();
  void clear_drawing();
  void delete_saved_file(int row);
  void tell_not_saved(const std::string& reason);
  Colour next_colour();
  void draw_neighbours() const;

  MultiFingerTap hand_{static_cast<int>(0.4 * 60), 1};
};
