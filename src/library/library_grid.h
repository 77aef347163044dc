#pragma once
#include <functional>
#include <string>
#include <vector>

#include "../core/layout_report.h"
#include "../core/scroll_region.h"
#include "../core/theme.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The text cut at a unit boundary, with ".." after it, so that it is at most `width` wide in
// `measure`; the whole text when it fits. A longer start of the text must measure no narrower.
std::string cut_to_width(const std::string& text, double width,
                         const std::function<double(const std::string&)>& measure);

// The map library: the home screen with the catalogue as numbered boxes in sections.
class LibraryGrid : public Component, public LayoutSource {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void report_layout(LayoutReport& report) const override;
  // Timers: open the map of the box released last frame; repair the catalogue's image paths;
  // open again the map that was open when the screen turned.
  static constexpr int open_map_timer = 0, repair_paths_timer = 1, reopen_map_timer = 2;

  void set_library_section_stats();
  void set_library_box_width();
  // How far the content may be scrolled: its height below the screen's top, less the screen's
  // height, plus 80 pixels of room under the last section.
  double content_max_scroll() const;

  struct Section {
    std::string title;
    std::string shown_title;  // the title, cut with ".." where it would crowd out its rule
    int count = 0;
    double top = 0;
    double height = 0;
    int first_row = 0;
  };
  struct BoxPlace {
    int row;
    double cx, cy;
  };
  // Where box k of section s stands at the current scroll offset.
  BoxPlace box_place(int s, int k) const;
  // Where a press takes a box: its whole pitch, the box and half the gap on each side.
  LayoutRect box_touch(const BoxPlace& b) const;
  // Where a press takes the "Load maps" link: around its text, at least a finger's size.
  LayoutRect load_maps_touch() const;
  const std::vector<Section>& sections() const { return sections_; }
  // The label font for a box holding this label alone in its row.
  Font label_font_for(const std::string& label) const;
  // The font of the labels of box k's row in section s: one for the whole row, so that the row
  // reads as one set. It starts from the font its longest label takes by its length and steps
  // down until every label leaves a tenth of the box free on each side, but never below 11
  // points, the least a label is readable at (which wins where the box is too small for both).
  Font row_label_font(int s, int k) const;
  Font labels_font(const std::vector<std::string>& labels) const;
  // The smallest label font of at least 11 points.
  Font least_label_font() const;

  // Layout values.
  int border_width = theme::banner_rule_width;
  double content_top = 0, side_margin = 0, small_spacing = 0, section_gap = 0;
  Font title_font;
  double heading_height = 0, search_height = 0, search_centre = 0, grid_top = 0;
  double box_gap = 0, box_scale = 1, box_width = 0, box_step = 0;
  Font label_font[3];
  Font heading_font, info_font, link_font;
  double load_x = 0, load_y = 0, load_half_w = 0, load_half_h = 0;
  // The intro text's middle and wrap width.
  double info_x = 0, info_y = 0, info_wrap = 0;
  // Where the sections' rules end: one margin before the screen's edge, or in landscape before
  // the intro's column.
  double rule_end() const;
  // Boxes in a row: the chosen count, or in landscape as many of that size as the width holds.
  int columns() const;
  double total_height = 0;

  int can_press_box = 1;
  int selected_section = 0, selected_index = 0;
  int load_pressed = 0;
  ScrollRegion scroll;

 private:
  void layout();
  // In landscape the intro text and its link follow the sections.
  void place_demo_info();
  void build_label_fonts(double width);
  // The widest a section title may be drawn and still leave its rule the small spacing.
  double heading_room() const;
  void follow_catalogue();
  void update_load_maps();
  void update_scroll();
  void update_resume();
  void tap_test();
  void open_map();
  void open_row(int row);
  // The catalogue row of box `index` of section `section`.
  int row_of(int section, int index) const;
  void ask_pin_on_entry();
  bool boxes_accept_touch() const;
  void draw_sections(Colour box_colour);
  // Headings are drawn whole or not at all, over the fades. Scrolled, the heading of the section
  // at the top stays where the first heading rests, on a white band under the search bar; a
  // heading that comes up into its place hides it, and takes it once it reaches it.
  void draw_headings(Colour box_colour);
  void draw_heading(const Section& sec, double top, Colour box_colour);
  // The section whose heading stays pinned, or -1.
  int pinned_section() const;
  // Where the list's window begins: the search bar's bottom, or while scrolled the pinned band's.
  double list_top() const;
  void draw_fades() const;
  void draw_banner();
  void draw_demo_info();

  // Where the on-screen keyboard begins while it covers the screen's bottom, else the bottom.
  double keyboard_top() const;

  // Rasterises the box art at the drawn box size.
  void size_box_image();

  ImageRef box_;       // the art at its reference size, for the scale computation
  ImageRef box_draw_;  // the art rasterised at the box size, for drawing
  double box_draw_scale_ = 1;
  std::vector<Section> sections_;
  unsigned long long counted_maps_ = 0, counted_sections_ = 0;
};
