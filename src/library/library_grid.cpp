/*
 * Lays the catalogue out as titled sections of square boxes on a scrolling page and opens the map
 * whose box is tapped. Counting the catalogue yields sections with a top, a height and a first
 * row; box_place() turns these into screen positions for drawing, tapping and the layout report
 * alike. Each update first follows catalogue changes, so that touches meet current sections, then
 * handles the link, the scroll, the return to the app and taps. A tap arms a timer that leads to
 * open_row(). The shared input gate is closed whenever a map or the download screen is opened.
 */
#include "library_grid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/store.h"
#include "../core/theme.h"
#include "../dialogs/dialog.h"
#include "../dialogs/inbox.h"
#include "../platform/text_units.h"
#include "last_used_map_banner.h"
#include "library_state.h"
#include "search_bar.h"
#include "search_field.h"

namespace {
constexpr int box_art_size = 256;
const char* info_text =
    "These demo maps show you what the app can do along with a blank map for drawing on. Click "
    "below to add your own custom maps.";
}  // namespace

void LibraryGrid::create() {
  depth = depth::library;
  // Loaded before layout(), which derives the box scale from this picture.
  box_ = app().icon("box", box_art_size, box_art_size);
  layout();
  show_all_maps();
  set_library_section_stats();
  // Needs `grid_top` from layout() and must come before the limit is set, as this set-up clears
  // it.
  scroll.scroll_ini(-1, 0, grid_top, app().screen.w, app().screen.h - grid_top);
  scroll.max_scroll = content_max_scroll();
  app().world.create<SearchBar>(search_centre);
  app().world.create<Inbox>();
  ask_pin_on_entry();
  arm(repair_paths_timer, 2);
  App& a = app();
  // The row is checked here because the timer hands it to open_row(), which reads the catalogue
  // without a range check.
  if (std::optional<int> row = a.turned_with_map();
      row && *row >= 0 && *row < a.tables.catalogue.height())
    arm(reopen_map_timer, 1);
  if (a.facts.maps_downloaded == 1 && !a.facts.last_map_used_name.empty() &&
      a.facts.last_map_number >= 0 && a.facts.last_map_number < a.tables.catalogue.height())
    a.world.create<LastUsedMapBanner>(a.facts.last_map_used_name);
}

void LibraryGrid::layout() {
  App& a = app();
  double screen_w = a.screen.w, screen_h = a.screen.h;
  int boxes_per_row = a.settings.box_number_width;
  Renderer& r = a.r();
  content_top = std::round(a.screen.status_bar_h + a.screen.banner_height + border_width);
  side_margin = std::round(size_unit_w(2));
  small_spacing = std::round(size_unit_h(2));
  section_gap = std::round(size_unit_h(5));
  title_font = font(0, a.screen.banner_height * 0.64, "", 1);
  heading_height = std::round(r.text_height(title_font, "M") + small_spacing / 2);
  search_height = std::round(size_unit_h(4));
  a.state<LibraryState>().search_bar_h = search_height;
  search_centre = std::round(content_top + side_margin + search_height / 2);
  grid_top = std::round(content_top + 2 * side_margin + search_height);
  box_gap = std::round(size_unit_w(2));
  // A row of n boxes has n + 1 gaps, margins included. With 4 boxes and gaps of 2 units, a box
  // gets 25 - 2.5 = 22.5 units, and 4 * 22.5 + 5 * 2 fills the 100.
  box_scale =
      box_ ? scale_precise(*box_, 1,
                           size_unit_w(100) / boxes_per_row - (box_gap + box_gap / boxes_per_row))
           : 1;
  box_width = box_art_size * box_scale;
  box_step = box_width + box_gap;
  size_box_image();
  build_label_fonts(box_width);
  heading_font = font(1, size_unit_w(25), "123456", 0);
  info_font = font(1, size_unit_w(80), "demo maps show you what the appWW", 1);
  link_font = font(1, size_unit_w(65), "How to set up a map file", 1);
  info_wrap = layout_unit_w(85);
  info_y = layout_unit_h(69);
  info_x = screen_w / 2;
  load_x = screen_w / 2;
  load_y = layout_unit_h(80);
  // Half of 1.3 times the text's width: a text 100 wide gives 65, so the touch area is 130 wide
  // before the minimum size applies.
  load_half_w = 0.65 * r.text_width(link_font, "Load maps");
  load_half_h = 0.65 * r.text_height(link_font, "Load maps");
  (void)screen_h;
}

int LibraryGrid::columns() const {
  const App& a = app();
  // At least 1, since callers divide by the result and take remainders with it.
  int boxes_per_row = std::max(1, a.settings.box_number_width);
  if (!landscape() || box_step <= 0) return boxes_per_row;
  // A landscape row holds as many boxes of the portrait size as its width takes.
  return std::max(boxes_per_row,
                  static_cast<int>((a.screen.w - 2 * side_margin + box_gap) / box_step));
}

// The right end of the section rules. Only the demo in landscape shortens them: a width of 1000
// and a margin of 20 give 430 instead of 980.
double LibraryGrid::rule_end() const {
  const App& a = app();
  if (!landscape() || a.facts.maps_downloaded != 0) return a.screen.w - side_margin;
  return std::round(0.45 * a.screen.w) - side_margin;
}

void LibraryGrid::place_demo_info() {
  const App& a = app();
  if (!landscape() || a.facts.maps_downloaded != 0) return;
  // The demo's few boxes keep the left; the text and its link stand in a column on the right,
  // the sections' rules ending before it.
  Renderer& r = app().r();
  // With a width of 1000 and a margin of 20 the column starts at 450, its centre is 725 and the
  // text wraps at 495.
  double column = rule_end() + side_margin;
  info_x = (column + a.screen.w) / 2;
  info_wrap = 0.9 * (a.screen.w - column);
  double h = r.text_height(info_font, info_text, static_cast<float>(info_wrap));
  double link_h = 2 * load_half_h;
  // Text and link are centred as one block in the height below `grid_top`.
  double top = grid_top + (a.screen.h - grid_top - h - link_h) / 2;
  info_y = top + h / 2;
  load_x = info_x;
  load_y = top + h + link_h / 2;
}

// Asks for the picture at the box's own pixel size, so that it is drawn almost unscaled. The scale
// makes up the rounding: for a box of 100.4 a picture 100 wide is drawn at 1.004.
void LibraryGrid::size_box_image() {
  int px = std::max(1, static_cast<int>(std::lround(box_width)));
  box_draw_ = app().icon("box", px, px);
  if (!box_draw_) box_draw_ = box_;
  box_draw_scale_ = box_draw_ ? box_width / box_draw_->width() : 1;
}

// Three starting fonts, sized on samples of one, three and four letters; labels_font() picks one
// by the longest label.
void LibraryGrid::build_label_fonts(double width) {
  label_font[0] = font(1, width * 0.65, "M", 0);
  label_font[1] = font(1, width * 0.95, "MMM", 0);
  label_font[2] = font(1, width * 0.95, "MMMM", 0);
}

void LibraryGrid::set_library_section_stats() {
  App& a = app();
  int boxes_per_row = columns();
  // The old sections are kept until the end of the pass because their cut titles are reused below.
  std::vector<Section> previous = std::move(sections_);
  sections_.clear();
  double top = std::round(content_top + 2 * side_margin + heading_height);
  int first_row = 0;
  // One pass over the catalogue counts every section; the search runs this on each keystroke.
  // Rows come grouped by section, so a run of equal titles is counted before it is looked up.
  std::unordered_map<std::string, int> counts;
  std::string run_title;
  int run = 0;
  for (int r = 0; r < a.tables.catalogue.height(); ++r) {
    const Cell& c = a.tables.catalogue.get(9, r);
    const std::string* title = std::get_if<std::string>(&c);
    // A section title may be stored as a number; it is turned into text so that it can match the
    // section table. Text titles are used in place without a copy.
    std::string number_title = title ? std::string() : cell_text(c);
    const std::string& t = title ? *title : number_title;
    if (run > 0 && t == run_title) {
      ++run;
      continue;
    }
    // Adding, not assigning, keeps the count right when a title comes back after another one. For
    // titles A, A, B this line stores 2 for A, and the last run is stored after the loop.
    if (run > 0) counts[run_title] += run;
    run_title = t;
    run = 1;
  }
  if (run > 0) counts[run_title] += run;
  for (int s = 0; s < a.tables.catalogue_sections.height(); ++s) {
    Section sec;
    sec.title = a.tables.catalogue_sections.text(0, s);
    // A recount (each search keystroke) keeps the cut titles of the sections it already had.
    if (s < static_cast<int>(previous.size()) && previous[s].title == sec.title)
      sec.shown_title = previous[s].shown_title;
    else
      sec.shown_title = cut_to_width(sec.title, heading_room(), [&](const std::string& t) {
        return a.r().text_width(heading_font, t);
      });
    auto it = counts.find(sec.title);
    sec.count = it == counts.end() ? 0 : it->second;
    sec.top = top;
    sec.height =
        std::round(heading_height + small_spacing + box_step * (sec.count / boxes_per_row + 1));
    // The running sum of earlier counts. It points at the right catalogue row only while the rows
    // are grouped in the order of the section table.
    sec.first_row = first_row;
    first_row += sec.count;
    top = std::round(top + sec.height);
    top = std::round(top + section_gap);
    sections_.push_back(sec);
  }
  total_height = top;
  place_demo_info();
  // Remembers what was counted; follow_catalogue() compares against these and would otherwise
  // recount on each update.
  counted_maps_ = a.tables.catalogue.revision();
  counted_sections_ = a.tables.catalogue_sections.revision();
  scroll.max_scroll = content_max_scroll();
}

// The subtracted small spacing leaves the rule a visible stub. With the rules ending at 980, a
// margin of 20 and a spacing of 10, a title may be 930 wide and its rule runs from 970 to 980.
double LibraryGrid::heading_room() const {
  // The title starts one side margin in, the rule one side margin after it and ends where the
  // rules end.
  return rule_end() - 2 * side_margin - small_spacing;
}

std::string cut_to_width(const std::string& text, double width,
                         const std::function<double(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  // The longest start that fits with the dots after it, found by halving over the cut points:
  // a title of any length costs a few measurements of short starts.
  std::size_t keep = text_units::fitting_prefix(
      text, text_units::boundaries(text), width,
      [&](std::string_view start) { return measure(std::string(start) + ".."); });
  // Spaces before the dots are dropped, so "Old town" cut after the space reads "Old..". If not
  // even one character fits, only the dots remain.
  std::string t = text.substr(0, keep);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t + "..";
}

// Leaves 80 pixels of room below the content: a height of 2000 on a screen of 800 gives 1280.
// Content much shorter than the screen gives a negative value.
double LibraryGrid::content_max_scroll() const {
  return std::round(total_height - app().screen.h + 80);
}

// Applies a changed number of boxes per row. The box size comes first, since the picture, the
// fonts and the section heights are all derived from it.
void LibraryGrid::set_library_box_width() {
  App& a = app();
  int boxes_per_row = std::max(1, a.settings.box_number_width);
  double gap = size_unit_w(2);
  box_scale =
      box_ ? scale(*box_, 1, size_unit_w(100) / boxes_per_row - (gap + gap / boxes_per_row)) : 1;
  box_width = box_art_size * box_scale;
  box_step = box_width + box_gap;
  size_box_image();
  build_label_fonts(box_width);
  set_library_section_stats();
  store_save_key("data", "box_number_width", static_cast<double>(a.settings.box_number_width));
}

LibraryGrid::BoxPlace LibraryGrid::box_place(int s, int k) const {
  int boxes_per_row = columns();
  const Section& sec = sections_[s];
  // Boxes fill a row from the left: with 4 per row, box 5 stands in column 1 of grid row 1.
  int column = k % boxes_per_row, grid_row = k / boxes_per_row;
  double cx = side_margin + column * box_step + box_width / 2;
  // Section tops are positions on the unscrolled page; the offset, negative once scrolled down,
  // moves them onto the screen.
  double cy = scroll.offset + sec.top + heading_height + small_spacing + grid_row * box_step +
              box_width / 2;
  return {sec.first_row + k, cx, cy};
}

// The side is the step, not the box's width, so neighbouring areas meet in the middle of the gap
// and leave no dead strip.
LayoutRect LibraryGrid::box_touch(const BoxPlace& b) const {
  return LayoutRect::around(b.cx, b.cy, box_step, box_step);
}

LayoutRect LibraryGrid::load_maps_touch() const {
  return LayoutRect::around(load_x, load_y, 2 * load_half_w, 2 * load_half_h)
      .grown_to(min_touch(), min_touch());
}

void LibraryGrid::report_layout(LayoutReport& report) const {
  const App& a = app();
  double half = box_width / 2;
  // The banner lies over the boxes scrolled under it.
  double bottom = a.screen.status_bar_h + a.screen.banner_height + border_width;
  if (scroll.offset < 0) bottom = list_top();
  report.set_clip({0, bottom, double(a.screen.w), a.screen.h - bottom});
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
    for (int k = 0; k < sections_[s].count; ++k) {
      BoxPlace b = box_place(s, k);
      if (b.cy + half < 0 || b.cy - half > a.screen.h) continue;
      report.add({"box-" + std::to_string(s) + "-" + std::to_string(k), LayoutKind::box,
                  a.tables.catalogue.text(5, b.row),
                  LayoutRect::around(b.cx, b.cy, box_width, box_width), box_touch(b)});
    }
  // The gear belongs to the banner, outside the list's clip, so the clip has to go first.
  report.clear_clip();
  const Navigation& nav = app().navigation();
  report.add(
      {"settings-gear", LayoutKind::icon, "", nav.settings_gear_rect(), nav.settings_gear_touch()});
  if (a.facts.maps_downloaded == 0 && load_y + load_half_h <= keyboard_top())
    report.add({"load-maps", LayoutKind::button, "Load maps",
                LayoutRect::around(load_x, load_y, 2 * load_half_w / 1.3, 2 * load_half_h / 1.3),
                load_maps_touch()});
}

// A start of the system's own after the screen turned is no return to the app: it was unlocked.
void LibraryGrid::ask_pin_on_entry() {
  App& a = app();
  if (a.facts.maps_downloaded != 1 || app().navigation().pin_screen_up() || a.turned_with_map())
    return;
  // A PIN that is set is asked for even when none is required; set-up is offered only when one is
  // required but not set. With neither, no screen appears.
  if (a.settings.pin_required)
    app().navigation().show_pin_screen(a.settings.pin_is_set ? "Continue" : "Initial-Setup");
  else if (a.settings.pin_is_set)
    app().navigation().show_pin_screen("Continue");
}

// The catalogue changes under the library (a pack installed, the demo written, a search): the
// sections are counted again on the next update that sees a new revision.
void LibraryGrid::follow_catalogue() {
  App& a = app();
  if (a.tables.catalogue.revision() != counted_maps_ ||
      a.tables.catalogue_sections.revision() != counted_sections_)
    set_library_section_stats();
}

// The shared test for taps on boxes: the gate must be open and neither a modal layer nor the
// download screen may lie above the library.
bool LibraryGrid::boxes_accept_touch() const {
  return app().input_gate.free == 1 && !modal_layer_up() &&
         !app().navigation().download_screen_up();
}

void LibraryGrid::update() {
  follow_catalogue();
  place_demo_info();
  // Must come before the scroll, which stands still while the link is held, so a drag begun on the
  // link does not move the list.
  update_load_maps();
  update_scroll();
  update_resume();
  tap_test();
}

void LibraryGrid::update_load_maps() {
  App& a = app();
  if (a.facts.maps_downloaded != 0 || modal_layer_up() || a.input_gate.free != 1) return;
  const Pointer& p = a.input.finger[0];
  LayoutRect t = load_maps_touch();
  bool inside = in_rectangle(t.x, t.y, t.right(), t.bottom());
  if (p.pressed) load_pressed = inside ? 1 : 0;
  // The link acts only when both press and release fall inside its area; a release elsewhere just
  // clears the held state.
  if (p.released && load_pressed) {
    load_pressed = 0;
    if (inside) {
      if (auto* field = a.world.find<SearchField>()) a.world.destroy(field);
      // Also keeps tap_test(), later in this same update, from taking the release for a tap on a
      // box.
      a.input_gate.free = 0;
      a.navigation().open_download_screen();
    }
  }
}

void LibraryGrid::update_scroll() {
  App& a = app();
  if (a.input_gate.free != 1 || load_pressed || modal_layer_up()) return;
  // The limit is the layout's, whatever reset the region since the sections were counted (its
  // set-up clears it): a limit of 0 would pull every drag back to the top.
  scroll.max_scroll = content_max_scroll();
  bool map_up = app().navigation().map_screen_up();
  scroll.step(!map_up && !app().navigation().download_screen_up(), !map_up,
              ScrollRegion::Limit::library, total_height, a.screen.h);
}

// Asks for the PIN again on a return to the app, by the same choice as on entry. A PIN screen that
// is already up is left alone, and the demo never asks.
void LibraryGrid::update_resume() {
  App& a = app();
  if (!a.input.resumed || a.facts.maps_downloaded != 1 || app().navigation().pin_screen_up())
    return;
  if (a.settings.pin_required || a.settings.pin_is_set)
    app().navigation().show_pin_screen(a.settings.pin_is_set ? "Continue" : "Initial-Setup");
}

void LibraryGrid::tap_test() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  // Recorded before the checks below, so that the release is always measured against its own
  // press.
  if (p.pressed) scroll.pressed = p.y;
  if (!p.released) return;
  scroll.released = p.y;
  if (!boxes_accept_touch() || can_press_box != 1 || a.map_screen.open != 0) return;
  // Boxes scrolled under the banner or the pinned heading keep their positions there, so a release
  // above the list's top must not reach them.
  if (!(scroll.released > list_top() && scroll.released > a.screen.banner_height)) return;
  // Tells a tap from a drag by vertical travel: 300 to 308 is a tap, 300 to 310 is not. Sideways
  // movement is not measured.
  if (std::fabs(scroll.pressed - scroll.released) >= 10) return;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
    for (int k = 0; k < sections_[s].count; ++k) {
      LayoutRect t = box_touch(box_place(s, k));
      if (!in_rectangle(t.x, t.y, t.right(), t.bottom())) continue;
      log_line("Pressed section " + std::to_string(s) + " box " + std::to_string(k));
      // Blocks further box taps while the map is on its way.
      can_press_box = 0;
      selected_section = s;
      selected_index = k;
      arm(open_map_timer, 1);
      // The map opens on the next frame; its picture's decode starts now.
      app().navigation().prepare_map_screen(row_of(s, k));
      return;
    }
}

void LibraryGrid::timer(int n) {
  App& a = app();
  if (n == open_map_timer) {
    open_map();
  } else if (n == repair_paths_timer) {
    if (a.facts.maps_downloaded == 1) repair_map_paths_in_background();
  } else if (n == reopen_map_timer) {
    // A map opened in the meantime stays; otherwise the one shown before the turn comes back.
    if (a.map_screen.open == 0) open_row(*a.turned_with_map());
  }
}

// Adds up the sections before this one: with counts 3 and 5, index 2 of section 1 is row 5. The
// loop also ends at the last section, so a section number that is too large reads nothing past the
// list.
int LibraryGrid::row_of(int section, int index) const {
  int row = index;
  for (int s = 0; s < section && s < static_cast<int>(sections_.size()); ++s)
    row += sections_[s].count;
  return row;
}

void LibraryGrid::open_map() { open_row(row_of(selected_section, selected_index)); }

// The row must lie inside the catalogue. The gate is closed first, so the library takes no more
// touches once the opening has begun.
void LibraryGrid::open_row(int row) {
  App& a = app();
  a.input_gate.free = 0;
  a.map_screen.row = row;
  log_line("Opening map row " + std::to_string(row));

  std::string title = a.tables.catalogue.text(7, row);
  a.facts.last_map_used_name = title;
  a.facts.last_map_number = row;
  // Saved in one write once the frame is drawn, not inside the tap's frame.
  a.frame_end_save.key("msg", "last_map_used_name", title);
  a.frame_end_save.key("data", "last_map_number", static_cast<double>(row));
  app().navigation().open_map_screen(row);
}

void LibraryGrid::draw() {
  App& a = app();
  // The gradient is added over the finished list at the end: black boxes and headings take on its
  // colours, while the white background cannot get brighter and stays white.
  Colour box_colour = a.settings.gradient_view ? c_black : a.settings.theme_colour;
  // The frame starts cleared to the app's white background, which is the library's own fill.
  // The list's window ends at the screen's bottom, or where the keyboard begins: what goes on
  // past it is cut there, where the fade shows that the list scrolls.
  Renderer& r = a.r();
  r.set_clip(0, 0, a.screen.w, static_cast<int>(keyboard_top()));
  draw_sections(box_colour);
  // Once the list is scrolled, boxes can show between `grid_top` and the list's top. They are
  // painted over before the pinned heading is drawn there.
  if (scroll.offset < 0 && !sections_.empty())
    r.fill_rect(0, static_cast<float>(grid_top), a.screen.w, static_cast<float>(list_top()),
                c_white, 1);
  draw_fades();
  draw_headings(box_colour);
  r.clear_clip();
  if (a.settings.gradient_view)
    a.r().gradient_rect(0, static_cast<float>(scroll.offset), a.screen.w, a.screen.h,
                        a.settings.gradient_colour_1, a.settings.gradient_colour_2,
                        Blend::additive);
  // Drawn after the list and outside its clip, so it covers what has scrolled beneath it.
  draw_banner();
  if (a.debug.overlay)
    draw_grid(a.tables.catalogue, a.input.finger[0].x, a.input.finger[0].y, 50, 80);
  if (a.facts.maps_downloaded == 0) draw_demo_info();
}

// Where the boxes go on past the screen's bottom (or the keyboard's top), or have scrolled under
// the search bar, the edge fades into the white: the sign that the list scrolls.
void LibraryGrid::draw_fades() const {
  App& a = app();
  Renderer& r = a.r();
  constexpr int strips = 8;
  double band = std::round(size_unit_h(4)) / strips;
  double bottom = keyboard_top();
  // The total height ends with a section gap that holds no boxes, so it is taken off; the extra
  // pixel absorbs rounding.
  bool more_below = scroll.offset + total_height - section_gap > bottom + 1;
  bool more_above = scroll.offset < -1;
  for (int i = 0; i < strips; ++i) {
    // Opacity climbs from about 0.11 to 0.9 over the eight strips. Both edges place the last strip
    // right at the edge, so the list fades outwards.
    float alpha = 0.9f * static_cast<float>(i + 1) / strips;
    if (more_below) {
      double y1 = bottom - (strips - i) * band;
      r.fill_rect(0, static_cast<float>(y1), static_cast<float>(a.screen.w),
                  static_cast<float>(y1 + band), c_white, alpha);
    }
    if (more_above) {
      double y1 = list_top() + (strips - 1 - i) * band;
      r.fill_rect(0, static_cast<float>(y1), static_cast<float>(a.screen.w),
                  static_cast<float>(y1 + band), c_white, alpha);
    }
  }
}

void LibraryGrid::draw_sections(Colour box_colour) {
  App& a = app();
  Renderer& r = a.r();
  const Pointer& p = a.input.finger[0];
  double half = box_width / 2;
  bool highlight =
      !app().navigation().download_screen_up() && !modal_layer_up() && a.input_gate.free == 1;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const Section& sec = sections_[s];
    // Sections wholly outside the screen draw nothing.
    if (scroll.offset + sec.top > a.screen.h || scroll.offset + sec.top + sec.height < 0) continue;
    for (int k = 0; k < sec.count; ++k) {
      BoxPlace b = box_place(s, k);
      // The margin of 4 is the reach of the outline around the last used map, which must still
      // show when its box has just left the screen.
      if (b.cy + half + 4 < 0 || b.cy - half - 4 > a.screen.h) continue;
      if (b.row == a.facts.last_map_number)
        for (int i = 0; i < 4; ++i)
          r.outline_rect(b.cx - half - 1 - i, b.cy - half - 1 - i, b.cx + half + 1 + i,
                         b.cy + half + 1 + i, c_grey, 1);
      float alpha = a.tables.catalogue.number(10, b.row) == 0 ? 0.5f : 1.0f;
      if (!box_draw_) continue;
      const Image& img = *box_draw_;
      r.draw_image(img, b.cx, b.cy, box_draw_scale_, box_draw_scale_, 0, box_colour, alpha);
      // A white copy at a quarter of the box's opacity brightens the box under the finger; a box
      // drawn at 0.5 gets 0.125.
      if (highlight && p.down &&
          in_bounds(p.x, p.y, b.cx - half, b.cy - half, b.cx + half, b.cy + half))
        r.draw_image(img, b.cx, b.cy, box_draw_scale_, box_draw_scale_, 0, c_white, alpha * 0.25f);
    }
    // Labels come in a second pass, so no box or outline of the same section is painted over them.
    for (int k = 0; k < sec.count; ++k) {
      BoxPlace b = box_place(s, k);
      if (b.cy + half < 0 || b.cy - half > a.screen.h) continue;
      std::string label = a.tables.catalogue.text(5, b.row);
      r.draw_text(label, b.cx, b.cy, row_label_font(s, k), HAlign::centre, VAlign::middle, c_white,
                  1);
    }
  }
}

// Where visible boxes begin. Once scrolled, this is the line below the pinned heading, which rests
// at the first section's unscrolled top.
double LibraryGrid::list_top() const {
  if (scroll.offset >= 0 || sections_.empty()) return grid_top;
  return sections_[0].top + heading_height;
}

int LibraryGrid::pinned_section() const {
  if (scroll.offset >= 0 || sections_.empty()) return -1;
  double pin = sections_[0].top;
  int pinned = -1;
  // Takes the last section whose heading has passed the pin line. With tops 100 and 500 and an
  // offset of -420, the second heading is at 80, so section 1 is pinned.
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s)
    if (scroll.offset + sections_[s].top < pin) pinned = s;
  int next = pinned + 1;
  // While the next heading moves through the pinned one's place, none is pinned, or the two would
  // overlap. With headings 40 high and an offset of -380, the next is at 120, above the limit of
  // 140, so the result is -1.
  if (pinned >= 0 && next < static_cast<int>(sections_.size()) &&
      scroll.offset + sections_[next].top < pin + heading_height)
    return -1;
  return pinned;
}

void LibraryGrid::draw_headings(Colour box_colour) {
  bool scrolled = scroll.offset < 0;
  double pin = sections_.empty() ? 0 : sections_[0].top;
  for (const Section& sec : sections_) {
    double top = scroll.offset + sec.top;
    // Above the pin's line only the pinned heading shows; past the bottom edge, none.
    if ((scrolled && top < pin) || top + heading_height > keyboard_top()) continue;
    draw_heading(sec, top, box_colour);
  }
  int pinned = pinned_section();
  if (pinned >= 0) draw_heading(sections_[pinned], pin, box_colour);
}

void LibraryGrid::draw_heading(const Section& sec, double top, Colour box_colour) {
  Renderer& r = app().r();
  double mid = top + heading_height / 2;
  r.draw_text(sec.shown_title, side_margin, mid, heading_font, HAlign::left, VAlign::middle,
              box_colour, 1);
  double tw = r.text_width(heading_font, sec.shown_title);
  r.line(2 * side_margin + tw, mid, rule_end(), mid, 1, box_colour, 1);
}

// Boxes of one grid row share a font, so their labels match in size. For box 6 of 7 with 4 per
// row, the labels of boxes 4 to 6 are measured.
Font LibraryGrid::row_label_font(int s, int k) const {
  const App& a = app();
  const Section& sec = sections_[s];
  int boxes_per_row = columns(), first = k - k % boxes_per_row,
      last = std::min(sec.count, first + boxes_per_row);
  std::vector<std::string> labels;
  for (int i = first; i < last; ++i)
    labels.push_back(a.tables.catalogue.text(5, sec.first_row + i));
  return labels_font(labels);
}

Font LibraryGrid::label_font_for(const std::string& label) const { return labels_font({label}); }

Font LibraryGrid::labels_font(const std::vector<std::string>& labels) const {
  std::size_t longest = 0;
  for (const std::string& l : labels) longest = std::max(longest, text_units::count(l));
  Font f = label_font[longest <= 2 ? 0 : longest == 3 ? 1 : 2];
  Renderer& r = app().r();
  double room = 0.8 * box_width;
  // A font fits only if each label stays within 80 percent of the box in both width and height.
  auto fits = [&](Font g) {
    for (const std::string& l : labels)
      if (r.text_width(g, l) > room || r.text_height(g, l) > room) return false;
    return true;
  };
  // A higher size number is a smaller font, so the search counts up and stops at the least
  // readable size. A label too wide even then keeps that size, and a starting font already smaller
  // is raised to it.
  Font least = least_label_font();
  while (f.size < least.size && !fits(f)) ++f.size;
  return f.size > least.size ? least : f;
}

// The highest size number that still gives 11 points or more, from 0 to 6; a number is taken only
// after its pixels have been checked.
Font LibraryGrid::least_label_font() const {
  Font f{0, 0};
  while (f.size < 6 && font_pixels(Font{0, f.size + 1}) >= pt(11)) ++f.size;
  return f;
}

void LibraryGrid::draw_banner() {
  App& a = app();
  Renderer& r = a.r();
  double bottom = a.screen.status_bar_h + a.screen.banner_height;
  r.fill_rect(0, 0, a.screen.w, bottom, theme::banner_gray, 1);
  r.fill_rect(0, bottom, a.screen.w, bottom + border_width, theme::banner_rule, 1);
  r.draw_text("Terravo", a.screen.w / 2.0f, a.screen.status_bar_h + a.screen.banner_height / 2,
              title_font, HAlign::centre, VAlign::middle, theme::banner_text, 1);
  app().navigation().draw_settings_gear();
}

// The lower edge of the visible list. A keyboard reported as visible but with height 0 leaves it
// at the screen's bottom; one 300 high on a screen of 800 moves it to 500.
double LibraryGrid::keyboard_top() const {
  const App& a = app();
  return a.keyboard.visible && a.keyboard.height > 0 ? a.screen.h - a.keyboard.height : a.screen.h;
}

void LibraryGrid::draw_demo_info() {
  App& a = app();
  Renderer& r = a.r();
  // The keyboard's edge would cut a fixed text through its letters, so a text that reaches
  // under the keyboard waits until it has gone.
  double cut = keyboard_top();
  float wrap = static_cast<float>(info_wrap);
  // The text is centred on `info_y`, so half its wrapped height reaches below. The link is tested
  // separately and can disappear while the text stays.
  if (info_y + r.text_height(info_font, info_text, wrap) / 2 <= cut)
    r.draw_text(info_text, static_cast<float>(info_x), static_cast<float>(info_y), info_font,
                HAlign::centre, VAlign::middle, c_grey, 1, wrap);
  if (load_y + r.text_height(link_font, "Load maps") / 2 > cut) return;
  Colour link = load_pressed ? theme::accent_pressed : theme::accent;
  r.draw_text("Load maps", load_x, load_y, link_font, HAlign::centre, VAlign::middle, link, 1);
}
