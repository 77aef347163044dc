#pragma once
#include <functional>
#include <string>
#include <vector>

#include "../core/layout_report.h"
#include "../core/scroll_region.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The settings panel: a sheet that slides up over the library when the gear in the banner is
// pressed, with the box size stepper, the theme colour bar, the last-used-date switch, the PIN
// row, the links, notes import and export, "Delete all app data" and the version footer. It lives
// for the whole run; its state is "Hidden" while it is away, then "slideUp", "Out" and
// "slideHome". While it is not hidden it holds `input_gate.free` cleared and takes every touch.
class SettingsSheet : public Component {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  bool modal_layer() const override { return sheet_state != "Hidden"; }

  // Timer: the end of a slide, one frame after its animation arrives.
  static constexpr int slide_timer = 0;
  static constexpr int slide_frames = 20;  // a third of a second

  std::string sheet_state = "Hidden";
  double sheet_offset_y = 0;
  std::string pin_row_label = "Set up a PIN";
  int colour_unsaved = 0;
  int can_scroll = 1;
  // The content's scroll: `scroll.offset` is positive when pulled down, negative when pushed up;
  // `scroll.pressed` and `scroll.released` are the pointer's heights at the last press and
  // release.
  ScrollRegion scroll;
  Colour gear_colour = make_colour(192, 192, 192);
  ComponentId switch_id = 0, stepper_id = 0;
  // Set by the app's composition: the library recomputes its boxes after the count changed.
  std::function<void()> box_size_changed;

  enum class RowKind { bar_box_size, bar_colour, bar_switch, link, gap, footer };
  // One row of the sheet as laid out: its kind, label, action, separator line, icon and colours.
  struct Row {
    RowKind kind;
    std::string text;
    std::string action;
    bool line = false;
    std::string icon;
    Colour icon_colour = 0;
    float icon_angle = 0;
    int link_colour = 0;  // 0 blue, 1 red, 2 green
    double top = 0, height = 0;
  };
  // The rows with their tops where the sheet stands now.
  std::vector<Row> rows() const;

  // Geometry (W, H: the screen's size).
  double row_height = 0, row_gap = 0;
  double rest_top = 0;        // the sheet's top when out and not scrolled: 35 % of H
  double visible_height = 0;  // 65 % of H
  double content_height = 0;  // 10.3 rows and 7 gaps
  // The sheet's left edge and width: the whole screen, or in landscape a centred panel of the
  // portrait sheet's width.
  double sheet_x = 0, sheet_w = 0;
  // A place across the sheet, in percent of its width.
  double sx(double p) const;
  Font title_font, row_font, footer_font;
  // The sheet's top: where it stands, but never above the banner's bottom; once it meets the
  // banner the rows scroll on under its "SETTINGS" header.
  double sheet_top() const;
  // Where the sheet's top would stand without the banner: the rows follow it.
  double content_top() const { return rest_top + scroll.offset + sheet_offset_y; }
  // How far the content scrolls: its height, or enough for the sheet to meet the banner.
  double scroll_height() const;
  double rows_top() const;
  // The theme colour row's circle and bar, for the row at `top`.
  struct ColourPlaces {
    double circle_x, circle_y, circle_d;
    double bar_x1, bar_y1, bar_x2, bar_y2;
  };
  ColourPlaces colour_places(double top) const;
  // The row the finger holds down, -1 when none.
  int held_row = -1;

  // Opens and closes, as the gear, a tap above the sheet, the pull-down and BACK do.
  void open();
  enum class Closing { tap_or_back, pull_down };
  void close(Closing how);

  // Draws a bar row, white (or grey when not enabled), with its text and separator.
  void draw_settings_bar(double top, double height, const std::string& text, bool line,
                         bool enabled) const;
  // Draws a link row; held rows are drawn in the held colour. Its taps are handled in `update`.
  void draw_settings_link(double top, double height, const std::string& text, bool line, int colour,
                          const std::string& action_id, const std::string& align, bool enabled,
                          int row_index) const;

 private:
  void layout();
  void update_pin_text();
  void update_opening();
  void update_closing();
  void update_scroll();
  void update_colour();
  void update_rows();
  void update_release();
  void place_controls();
  void draw_row(const Row& row, int index) const;
  void draw_colour_row(const Row& row) const;
  void draw_footer(const Row& row) const;
  void draw_icon(const Row& row) const;
  void draw_fade(double content_bottom) const;
  void draw_top_fade(double edge) const;
  bool render_colour_bar();
  Colour colour_under(double px) const;

  SurfaceRef colour_bar_;
  ImageRef colour_bar_art_, circle_art_;
};

// Carries out a settings action: links pass 0, the switch its new state, the stepper -1 or 1.
void settings_action(double value, const std::string& action_id);
// Creates a switch with its action and initial state, parked below the screen until the panel
// places it.
ComponentId create_settings_switch(double x, const std::string& action_id, int state);
// Removes a component if it is still there.
void destroy_component(ComponentId id);

// The answers to the questions the settings ask: "deleteAll", "importNotes", "changeDeletePIN".
void settings_on_answer(const std::string& action_id, const std::string& value);

// No settings panel, or none that is out.
bool settings_hidden();
// Whether a layer above the panel takes the touches now (a dialog, the PIN screen, the updater's
// screen): the panel and its controls then ignore them.
bool settings_input_blocked();
// The height of a settings row, 7 % of the screen's height in whole pixels.
double settings_row_height();
// The gear at the left of the library's banner: grey while the panel is away, blue while it is
// out or coming.
void settings_draw_gear();
// Where the gear is drawn, and where a press opens the panel: the banner's left end, at least a
// finger's size either way.
LayoutRect settings_gear_rect();
// The part of the screen the settings sheet shows its rows in now (empty while it is away).
LayoutRect settings_sheet_window();
// Runs `draw` cut to the sheet's window, so that a row scrolled under its header or off the
// screen is cut; uncut while the sheet is away.
void settings_draw_in_sheet_window(const std::function<void()>& draw);
LayoutRect settings_gear_touch();
