/*
 * Places and draws the strip with the search box and "Cancel", and answers presses on it. create()
 * works out the geometry from the screen width, the height in LibraryState and the grid's side
 * margin; drawing, touch tests and the layout report all read those fields, so it must run before
 * them. update() turns a press into opening or closing a SearchField, which holds the typed text
 * itself.
 */
#include "search_bar.h"

#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../dialogs/dialog.h"
#include "library_grid.h"
#include "library_state.h"
#include "search_field.h"

namespace {
const Colour box_fill = make_colour(229, 229, 229);
const Colour accent = make_colour(21, 126, 251);
const Colour accent_pressed = make_colour(142, 206, 253);
}  // namespace

SearchBar::SearchBar(double centre_y) {
  y = centre_y;
  depth = depth::search_bar;
}

void SearchBar::create() {
  App& a = app();
  double screen_w = a.screen.w;
  bar_height = a.state<LibraryState>().search_bar_h;
  margin = layout_unit_w(2);
  auto* lib = a.world.find<LibraryGrid>();
  // Half the bar plus the grid's side margin: a height of 50 and a margin of 8 give 33. The margin
  // is read here and not again in draw(), so the grid has to be laid out first; without a grid the
  // bar's own margin stands in.
  strip_half = bar_height / 2 + (lib ? lib->side_margin : std::round(margin));
  box_x1 = margin;
  box_x2 = 0.8 * screen_w;
  magnifier_x = 3 * margin;
  int art = std::max(8, static_cast<int>(std::ceil(bar_height)));
  magnifier_ = a.icon("magnifier", art, art);
  cancel_font = font(1, size_unit_w(17), "Cancel", 1);
  // The middle of the room right of the box: on a screen 400 wide the box ends at 320 and this is
  // 360.
  cancel_x = screen_w - (screen_w - 0.8 * screen_w) / 2;
  cancel_w = a.r().text_width(cancel_font, "Cancel");
  cancel_h = a.r().text_height(cancel_font, "Cancel");
}

namespace {

// A touch area moved down, whole, to start below the banner.
LayoutRect below_banner(LayoutRect t) {
  // The height is kept, so what is lost at the top is regained below: with the limit at 66, an
  // area from 60 to 104 becomes 66 to 110.
  const App& a = app();
  double banner_bottom = a.screen.status_bar_h + a.screen.banner_height + 2;
  if (t.y < banner_bottom) t.y = banner_bottom;
  return t;
}

}  // namespace

LayoutRect SearchBar::field_touch() const {
  return below_banner(LayoutRect::corners(box_x1, y - bar_height / 2, box_x2, y + bar_height / 2)
                          .grown_to(0, min_touch()));
}

LayoutRect SearchBar::cancel_touch() const {
  return below_banner(
      LayoutRect::around(cancel_x, y, cancel_w, cancel_h).grown_to(min_touch(), min_touch()));
}

void SearchBar::report_layout(LayoutReport& report) const {
  if (app().navigation().download_screen_up()) return;
  // Once the field is open, it takes the touches itself.
  std::optional<LayoutRect> touch;
  if (!app().world.exists<SearchField>()) touch = field_touch();
  report.add({"search", LayoutKind::field, "",
              LayoutRect::corners(box_x1, y - bar_height / 2, box_x2, y + bar_height / 2), touch});
  report.add({"search-cancel", LayoutKind::button, "Cancel",
              LayoutRect::around(cancel_x, y, cancel_w, cancel_h), cancel_touch()});
}

void SearchBar::update() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  // A release still counts while input is blocked, or "Cancel" would stay drawn as pressed when a
  // layer opens under a held finger.
  if (app().navigation().map_screen_up() || app().navigation().download_screen_up() ||
      modal_layer_up() || a.input_gate.free != 1) {
    if (p.released) cancel_pressed = 0;
    return;
  }
  LayoutRect field_area = field_touch(), cancel = cancel_touch();
  if (p.pressed &&
      in_rectangle(field_area.x, field_area.y, field_area.right(), field_area.bottom()) &&
      !a.world.exists<SearchField>()) {
    // The field starts one margin right of the magnifier's position and ends with the box: a
    // margin of 8 and a right edge of 320 give a start of 32 and a width of 288.
    double fx = magnifier_x + margin;
    a.world.create<SearchField>(fx, y - bar_height / 2, box_x2 - fx, bar_height);
    a.keyboard.show(KeyboardOptions{0, 0, 0, 1, 0});
  }
  if (p.pressed && in_rectangle(cancel.x, cancel.y, cancel.right(), cancel.bottom())) {
    cancel_pressed = 1;
    auto* field = a.world.find<SearchField>();
    if (field && !field->text.empty()) {
      field->active = 0;
      field->text.clear();
      a.keyboard.text = "";
      a.keyboard.hide();
      a.world.destroy(field);
      log_line("Search cancelled");
      show_all_maps();
    }
  }
  if (p.released) cancel_pressed = 0;
}

void SearchBar::draw() {
  App& a = app();
  if (app().navigation().download_screen_up()) return;
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w);
  float cy = static_cast<float>(y), h = static_cast<float>(bar_height);
  r.fill_rect(0, static_cast<float>(y - strip_half), screen_w, static_cast<float>(y + strip_half),
              c_white, 1);
  r.fill_round_rect(static_cast<float>(box_x1), cy - h / 2, static_cast<float>(box_x2), cy + h / 2,
                    h / 2, box_fill, 1);
  if (magnifier_) {
    double s = scale(*magnifier_, 0, bar_height / 2);
    magnifier_->centre_origin();
    r.draw_image(*magnifier_, static_cast<float>(magnifier_x), cy, static_cast<float>(s),
                 static_cast<float>(s), 0, c_grey, 1);
  }
  r.draw_text("Cancel", static_cast<float>(cancel_x), cy, cancel_font, HAlign::centre,
              VAlign::middle, cancel_pressed ? accent_pressed : accent, 1);
}
