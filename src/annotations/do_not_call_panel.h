#pragma once
#include <string>

#include "../core/scroll_region.h"
#include "../platform/renderer.h"
#include "../platform/table.h"
#include "../viewer/map_bar_icon.h"
#include "dnc_layout.h"

// The Do-Not-Call icon in the map title bar and the list panel it shows: the current map's list
// (column 6 of its catalogue row, a table of street, entry and date) in a white panel over the
// map, scrolled by dragging. A press outside the panel, the icon again or BACK hides it. A swipe
// to another map has the list of the new row read, and once the swipe has ended, measured again.
class DoNotCallPanel : public BarIcon {
 public:
  DoNotCallPanel() : BarIcon("dnc", Edge::left, 2.8) {}
  void create() override;
  void update() override;
  void draw() override;
  void report_layout(LayoutReport& report) const override;
  void draw_fades(float alpha) const;
  void timer(int n) override;
  void destroyed() override;
  void map_swiped() override { arm(reload_timer, 1); }
  void map_changed() override { arm(measure_timer, 1); }

  // Timers: hide the panel (armed by an outside press, BACK, the notes icon and the paint icon);
  // fade step; read the list of the row now shown; measure the list again.
  static constexpr int hide_timer = 0, fade_timer = 1, reload_timer = 2, measure_timer = 3;

  // The content height of the list for the current fonts and wrap width.
  double list_max_scroll() const;
  // Reads the list of the current row from column 6; an empty or unreadable cell gives an empty
  // list.
  void read_list();
  // The walk of the list with the panel's fonts.
  double walk(const DncSink& sink) const;

  int pressed = 0;  // the panel is shown (or fading in)
  double panel_alpha = 0;
  double panel_x1 = 0, panel_y1 = 0, panel_x2 = 0, panel_y2 = 0;
  double panel_radius = 0;
  double panel_border_width = 2;
  std::string list_title = "Do Not Calls:";
  Font list_title_font;
  double list_title_y = 0;
  DncLook look;  // `body_font`, `section_font`, `date_font`, `body_row` and the wrap width
  double body_gap = 0;
  double body_x = 0, body_y = 0, body_width = 0, body_height = 0;
  double body_wrap_width = 0;
  Table list_rows{3, 0};
  double max_scroll = 0;
  // `offset`, `dragy`, `hold`, `mouse_yprevious`, bounded by the body area.
  ScrollRegion scroll;

 private:
  void show_panel();
  bool in_icon_strip(double px, double py) const;
  bool in_panel(double px, double py) const;
  void render_body();

  SurfaceRef body_image_;
};
