/*
 * Slides a settings panel over the library, lays its rows out from one table and carries out what
 * they offer. `sheet_state` runs from "Hidden" through "slideUp", "Out" and "slideHome" back to
 * "Hidden", with a timer ending each slide. Drawing and touch handling both take their positions
 * from rows(), so they agree while the sheet moves. The switch and the stepper are separate
 * components that live from open() to the end of the closing slide. Taps on links go to
 * settings_action(), and the answers to the questions it raises are handled by
 * settings_on_answer().
 */
#include "settings_sheet.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/app_data.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/store.h"
#include "../core/theme.h"
#include "../dialogs/show_dialog.h"
#include "../platform/files.h"
#include "box_size_stepper.h"
#include "notes_transfer.h"
#include "pin_screen.h"
#include "settings_state.h"
#include "settings_switch.h"

namespace {

constexpr Colour sheet_colour = make_colour(239, 239, 245);
constexpr Colour caption_grey = make_colour(102, 102, 102);
constexpr Colour separator_grey = make_colour(170, 170, 170);
constexpr Colour held_colour = make_colour(223, 222, 231);
constexpr Colour disabled_fill = make_colour(209, 209, 209);
constexpr Colour bar_disabled_fill = make_colour(192, 192, 192);
constexpr Colour link_red = make_colour(215, 0, 0);
constexpr Colour link_green = make_colour(46, 207, 74);
constexpr Colour gear_grey = make_colour(192, 192, 192);
constexpr Colour bar_border = make_colour(140, 140, 140);

using Kind = SettingsSheet::RowKind;

// The sheet's rows from the top; the PIN row's label is `pin_row_label`.
struct RowSpec {
  Kind kind;
  // Null marks the PIN row, whose label changes with the settings; rows() fills it in.
  const char* text;
  // The name a tapped link hands to settings_action(), so the spelling must match a branch there.
  const char* action;
  // Whether a one-pixel separator is drawn along the row's lower edge.
  bool line;
  const char* icon;
  Colour icon_colour;
  // Lets two rows share one picture: "Export Notes" is the import icon turned by 180.
  float icon_angle;
  // 1 is red, 2 is green, and any other value is the theme's accent colour.
  int link_colour;
};
constexpr Colour share_purple = make_colour(182, 3, 255);
// The order here is the order on screen. layout() sets `content_height` from fixed multiples and
// not from this table, so adding or removing a row means adjusting it there too.
const RowSpec row_specs[] = {
    {Kind::bar_box_size, "Box Size", "boxSize", true, "", 0, 0, 0},
    {Kind::bar_colour, "", "", false, "", 0, 0, 0},
    {Kind::gap, "", "", false, "", 0, 0, 0},
    {Kind::bar_switch, "Show Last Used Date", "showLastDate", true, "", 0, 0, 0},
    {Kind::link, nullptr, "changePIN", true, "padlock", make_colour(64, 64, 64), 0, 0},
    {Kind::link, "Rate This App", "rateApp", true, "star", make_colour(248, 176, 25), 0, 0},
    {Kind::link, "Help / Terravo Website", "TR_WebLink", false, "info", make_colour(104, 227, 26),
     0, 0},
    {Kind::gap, "", "", false, "", 0, 0, 0},
    {Kind::link, "Import Notes", "importNotes", true, "share", share_purple, 0, 0},
    {Kind::link, "Export Notes", "exportNotes", false, "share", share_purple, 180, 0},
    {Kind::gap, "", "", false, "", 0, 0, 0},
    {Kind::link, "Delete all app data", "deleteAll", false, "trash", link_red, 0, 1},
    {Kind::footer, "", "", false, "", 0, 0, 0},
};

// settings_action() compares these texts to choose what the row does, so a change of wording must
// be made in both places.
std::string pin_row_text() {
  App& a = app();
  if (!a.settings.pin_is_set) return "Set up a PIN";
  return a.settings.pin_required ? "Change PIN" : "Change / Delete PIN";
}

SettingsSheet* panel() { return app().world.find<SettingsSheet>(); }

// Unlike a size helper with a floor, this can return 0; callers that need at least one pixel apply
// std::max themselves.
int px(double v) { return static_cast<int>(std::lround(v)); }

// Opens a link the panel offers in the browser; start-up then runs again.
void open_link_and_restart(const std::string& url) {
  App& a = app();
  log_line("Opening URL: " + url);
  // A link the browser refuses is logged, and the restart is requested all the same.
  if (!a.sys().open_url(url)) log_line("The browser did not take the link");
  a.request_restart();
}

}  // namespace

// Rounded so that row edges fall on whole pixels.
double settings_row_height() { return std::round(size_unit_h(7)); }

// Also true when no panel exists at all.
bool settings_hidden() {
  for (auto* s : app().world.all<SettingsSheet>())
    if (s->sheet_state != "Hidden") return false;
  return true;
}

// True while a modal component other than the panel is up, such as the PIN screen. The panel is
// left out of the test so that it cannot block its own input.
bool settings_input_blocked() {
  return app().world.any([](const Component& c) {
    return c.modal_layer() && dynamic_cast<const SettingsSheet*>(&c) == nullptr;
  });
}

// layout() comes first because the scroll region is set up from the heights it works out. The
// sheet starts a full screen height down, out of sight.
void SettingsSheet::create() {
  depth = depth::settings;
  layout();
  sheet_offset_y = app().screen.h;
  scroll.scroll_ini(-1, 0, rest_top, app().screen.w, visible_height);
  scroll.hold = 0;
  update_pin_text();
}

void SettingsSheet::layout() {
  App& a = app();
  row_height = settings_row_height();
  row_gap = std::round(size_unit_h(2.5));
  rest_top = std::round(layout_unit_h(35));
  visible_height = layout_unit_h(65);
  sheet_x = 0;
  sheet_w = a.screen.w;
  if (landscape()) {
    // A panel of the portrait sheet's width, centred, from below the banner to the bottom.
    sheet_w = std::round(size_unit_w(100));
    sheet_x = std::round((a.screen.w - sheet_w) / 2);
    rest_top = std::round(a.screen.status_bar_h + a.screen.banner_height + size_unit_h(2));
    visible_height = a.screen.h - rest_top;
  }
  // Used by scroll_height() as the length of the content, in place of a sum over the rows.
  content_height = 10.3 * row_height + 7 * row_gap;
  title_font = font(0, size_unit_h(3), "", 1);
  row_font = font(1, size_unit_w(64), "Allow swiping through maps", 1);
  footer_font = font(1, size_unit_w(48), a.state<SettingsState>().footer, 1);
  circle_art_ = a.icon("badge", px(0.65 * row_height), px(0.65 * row_height));
}

// The rows begin below a header of ten width units; draw() and settings_sheet_window() use the
// same figure.
double SettingsSheet::rows_top() const { return content_top() + std::round(size_unit_w(10)); }

// The visible top edge stops at the banner while the content may scroll on beneath it. With a
// status bar of 40 and a banner of 120, a content top of -50 still gives 160.
double SettingsSheet::sheet_top() const {
  const App& a = app();
  return std::max(content_top(), a.screen.status_bar_h + a.screen.banner_height);
}

// Even short content can be scrolled until the sheet meets the banner. With 650 visible, a rest
// position of 350 and the banner ending at 120, the least height is 880: 230 more than is visible,
// which is the distance from 350 to 120.
double SettingsSheet::scroll_height() const {
  const App& a = app();
  return std::max(content_height,
                  visible_height + rest_top - (a.screen.status_bar_h + a.screen.banner_height));
}

// Turns hundredths of the sheet's width into a screen position, so that rows keep their
// proportions in the centred landscape panel. On a sheet 1080 wide at 0, sx(15) is 162.
double SettingsSheet::sx(double p) const { return sheet_x + sheet_w * p / 100.0; }

// Built anew on each call, with tops taken from the sheet's present position. A result is
// therefore good for the current frame only and should not be kept.
std::vector<SettingsSheet::Row> SettingsSheet::rows() const {
  std::vector<Row> out;
  double top = rows_top();
  for (const RowSpec& s : row_specs) {
    Row r{s.kind,       s.text ? s.text : pin_row_label,
          s.action,     s.line,
          s.icon,       s.icon_colour,
          s.icon_angle, s.link_colour};
    r.top = top;
    // A footer is as tall as five gaps; everything but gaps and footers has the full row height.
    r.height = s.kind == Kind::gap ? row_gap : s.kind == Kind::footer ? 5 * row_gap : row_height;
    top += r.height;
    out.push_back(std::move(r));
  }
  return out;
}

// Places the colour circle and bar for a row starting at `top`. With a row height of 100 the
// circle is 65 across and the bar runs from 25 to 75 below the top.
SettingsSheet::ColourPlaces SettingsSheet::colour_places(double top) const {
  ColourPlaces c{};
  c.circle_d = 0.65 * row_height;
  c.circle_x = sx(15) + c.circle_d / 2;
  c.circle_y = top + row_height / 2;
  c.bar_x1 = std::round(sx(15) + 1.5 * c.circle_d);
  c.bar_x2 = std::round(sx(90));
  c.bar_y1 = std::round(c.circle_y - 0.25 * row_height);
  c.bar_y2 = std::round(c.circle_y + 0.25 * row_height);
  return c;
}

// Closes the input gate, which stays closed until the closing slide has ended, and starts from an
// unscrolled sheet. The timer moves the state on to "Out" when the slide arrives.
void SettingsSheet::open() {
  App& a = app();
  a.input_gate.free = 0;
  sheet_state = "slideUp";
  gear_colour = theme::accent;
  scroll.offset = 0;
  scroll.dragy = 0;
  scroll.hold = 0;
  can_scroll = 1;
  sheet_offset_y = a.screen.h;
  a.world.animate(this, &sheet_offset_y, 0, slide_frames, Ease::cubic_out, slide_timer, 1);
  // Only the horizontal places are set here; place_controls() sets the vertical ones in each
  // update, since the rows move.
  switch_id = create_settings_switch(std::round(sx(82.5)), "showLastDate",
                                     a.settings.show_last_opened_date);
  auto* stepper = a.world.create<BoxSizeStepper>("boxSize");
  stepper->x = sx(76);
  stepper_id = stepper->id();
  log_line("Settings opened");
}

// Only starts the slide: the controls and the closed input gate remain until timer() sees it
// finish. The way of closing affects nothing but the easing. Callers check the state first, as
// this does not.
void SettingsSheet::close(Closing how) {
  App& a = app();
  sheet_state = "slideHome";
  gear_colour = gear_grey;
  held_row = -1;
  Ease ease = how == Closing::pull_down ? Ease::quad_out : Ease::cubic_in_out;
  a.world.animate(this, &sheet_offset_y, a.screen.h, slide_frames, ease, slide_timer, 1);
}

// The state tells which slide has ended. After the upward one the sheet can be scrolled and
// dismissed; after the downward one everything open() set up is undone.
void SettingsSheet::timer(int n) {
  if (n != slide_timer) return;
  App& a = app();
  if (sheet_state == "slideUp") {
    sheet_state = "Out";
  } else if (sheet_state == "slideHome") {
    sheet_state = "Hidden";
    scroll.offset = 0;
    scroll.dragy = 0;
    scroll.hold = 0;
    // Opened here and not in close(), so that the gear cannot start a new opening while the sheet
    // is still moving away.
    a.input_gate.free = 1;
    sheet_offset_y = a.screen.h;
    destroy_component(switch_id);
    destroy_component(stepper_id);
    switch_id = stepper_id = 0;
    // Any control left from an earlier opening goes too.
    for (auto* s : a.world.all<SettingsSwitch>()) a.world.destroy(s);
    for (auto* s : a.world.all<BoxSizeStepper>()) a.world.destroy(s);
    held_row = -1;
  }
}

void SettingsSheet::update_pin_text() { pin_row_label = pin_row_text(); }

// Runs the steps in a fixed order. The press and release heights are noted first because
// update_rows() measures a tap by them. update_release() comes last, so scrolling held off by the
// colour bar is not allowed again before this frame's scroll step.
void SettingsSheet::update() {
  App& a = app();
  // Taken again each frame, so the row follows a PIN that was set or removed while the sheet is
  // open.
  update_pin_text();
  const Pointer& p = a.input.finger[0];
  if (p.pressed) scroll.pressed = p.y;
  if (p.released) scroll.released = p.y;
  // The state is tested again below, so a sheet opened here gets its bar and control positions in
  // the same frame. The opening press cannot also close it, as that needs "Out".
  if (sheet_state == "Hidden") update_opening();
  if (sheet_state != "Hidden") {
    // A graphics reset loses off-screen pictures; the bar is drawn from, and picked in, its own.
    if (!colour_bar_ || !colour_bar_->valid()) render_colour_bar();
    update_closing();
    update_scroll();
    update_colour();
    update_rows();
    place_controls();
  }
  update_release();
}

// The gear responds when the input gate is open, the map screen is closed and no modal layer is
// up.
void SettingsSheet::update_opening() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (!p.pressed || a.input_gate.free != 1 || a.map_screen.open != 0 || modal_layer_up()) return;
  LayoutRect t = settings_gear_touch();
  if (in_rectangle(t.x, t.y, t.right(), t.bottom())) open();
}

// Three ways to close: letting go after pulling the sheet down by more than 15 layout units,
// pressing outside it, or BACK. The state checks keep a closing slide from being started twice.
void SettingsSheet::update_closing() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  bool free = !settings_input_blocked();
  if (free && p.released && sheet_state != "slideHome" && scroll.offset > layout_unit_h(15)) {
    close(Closing::pull_down);
  } else if (free && p.pressed && sheet_state == "Out" &&
             (p.y < sheet_top() || p.x < sheet_x || p.x > sheet_x + sheet_w)) {
    // Reached by a press above the sheet or, beside a centred panel, to its left or right.
    close(Closing::tap_or_back);
  } else if (a.input.back_pressed && sheet_state == "Out" && !pin_screen_exists()) {
    // BACK closes the panel even under one of its questions; the question stays.
    close(Closing::tap_or_back);
  }
}

// The touch bounds are set in each step because the sheet's top edge moves with the scrolling
// itself.
void SettingsSheet::update_scroll() {
  if (sheet_state != "Out" || !can_scroll || settings_input_blocked()) return;
  App& a = app();
  scroll.bound_x1 = sheet_x;
  scroll.bound_x2 = sheet_x + sheet_w;
  scroll.bound_y1 = sheet_top();
  scroll.bound_y2 = a.screen.h;
  // The panel's rule reads the content's height from `max_scroll`.
  scroll.max_scroll = scroll_height();
  scroll.step(true, true, ScrollRegion::Limit::panel, scroll.max_scroll, visible_height);
}

// Follows the finger along the bar and changes the theme colour live. The store is written on
// release, so a drag costs one write and not one per frame.
void SettingsSheet::update_colour() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (!p.down || settings_input_blocked()) return;
  for (const Row& row : rows()) {
    if (row.kind != Kind::bar_colour) continue;
    ColourPlaces c = colour_places(row.top);
    // Two pixels are taken off each side so that the bar's border is not picked as a colour.
    if (!in_bounds(p.x, p.y, c.bar_x1 + 2, c.bar_y1 + 2, c.bar_x2 - 2, c.bar_y2 - 2)) return;
    a.settings.theme_colour = colour_under(p.x - c.bar_x1);
    // Keeps the sheet still while the finger drags along the bar.
    can_scroll = 0;
    colour_unsaved = 1;
    return;
  }
}

// A link lights while the finger is on it and acts on release. `held_row` is cleared first, so the
// highlight goes when the finger leaves or a dialog takes over.
void SettingsSheet::update_rows() {
  App& a = app();
  held_row = -1;
  if (settings_input_blocked()) return;
  const Pointer& p = a.input.finger[0];
  std::vector<Row> all = rows();
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    const Row& row = all[i];
    if (row.kind != Kind::link) continue;
    if (!in_bounds(p.x, p.y, sx(5), row.top, sx(95), row.top + row.height)) continue;
    if (p.down) held_row = i;
    // Tells a tap from a scroll by vertical travel: pressed at 700 and released at 694 is a tap,
    // released at 688 it is not.
    if (p.released && std::fabs(scroll.pressed - scroll.released) < 10) {
      settings_action(0, row.action);
      return;
    }
  }
}

// Looks the controls up by id and skips one that is gone, then centres each on its row.
void SettingsSheet::place_controls() {
  App& a = app();
  for (const Row& row : rows()) {
    Component* c = nullptr;
    if (row.kind == Kind::bar_switch) c = a.world.get(switch_id);
    if (row.kind == Kind::bar_box_size) c = a.world.get(stepper_id);
    if (c) c->y = row.top + row.height / 2;
  }
}

// Allows scrolling again and stores a picked colour. If a dialog blocks the panel at that moment,
// `colour_unsaved` stays set and a later release does the write.
void SettingsSheet::update_release() {
  App& a = app();
  if (!a.input.finger[0].released) return;
  can_scroll = 1;
  if (!colour_unsaved || settings_input_blocked()) return;
  store_save_key("data", "global.userCol_theme", static_cast<double>(a.settings.theme_colour));
  colour_unsaved = 0;
  log_line("Theme colour stored");
}

// Draws the bar into a surface of its own, which colour_under() can read back. On false the bar is
// missing or unusable.
bool SettingsSheet::render_colour_bar() {
  App& a = app();
  Renderer& r = a.r();
  // Only the bar's size is wanted here, so any row top would do.
  ColourPlaces c = colour_places(0);
  int w = px(c.bar_x2 - c.bar_x1), h = px(c.bar_y2 - c.bar_y1);
  colour_bar_art_ = a.icon("colour_bar", w, h);
  colour_bar_ = r.create_surface(w, h);
  if (!colour_bar_ || !colour_bar_art_) return false;
  // The art keeps its proportions when rasterised; the gradient is stretched to the bar, and the
  // border drawn on it, so that every screen gets the same picture.
  float sx = static_cast<float>(w) / colour_bar_art_->width();
  // These two are scale factors; the local `sx` hides the member function of that name in this
  // block.
  float sy = static_cast<float>(h) / colour_bar_art_->height();
  r.set_target(colour_bar_.get());
  r.draw_image(*colour_bar_art_, w / 2.0f, h / 2.0f, sx, sy, 0, c_white, 1);
  r.outline_rect(0, 0, static_cast<float>(w), static_cast<float>(h), bar_border, 1);
  // Drawing must go back to the screen, or everything after it would land in the bar.
  r.set_target(nullptr);
  return colour_bar_->valid();
}

// Reads the pixel at the middle of the bar's height, so only the horizontal position counts. The
// position is held inside the picture: for a width of 300, from 0 to 299. Without a surface the
// present colour is returned, so nothing changes.
Colour SettingsSheet::colour_under(double bar_x) const {
  if (!colour_bar_) return app().settings.theme_colour;
  int at = std::clamp(static_cast<int>(bar_x), 0, colour_bar_->width() - 1);
  Rgba p = app().r().read_pixel(colour_bar_.get(), at, colour_bar_->height() / 2);
  return make_colour(p.r, p.g, p.b);
}

// Paints from back to front: shade, shadow, sheet, clipped rows, header text, then the fades over
// the rows.
void SettingsSheet::draw() {
  if (sheet_state == "Hidden") return;
  App& a = app();
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w), screen_h = static_cast<float>(a.screen.h);
  float top = static_cast<float>(sheet_top());
  if (top >= screen_h) return;
  float x1 = static_cast<float>(sheet_x), x2 = static_cast<float>(sheet_x + sheet_w);
  // Beside a centred panel the library is shaded as it slides up.
  if (sheet_w < screen_w)
    r.fill_rect(0, 0, screen_w, screen_h, c_black,
                static_cast<float>(0.3 * (1 - sheet_offset_y / screen_h)));
  const float shadow[4] = {0.3f, 0.3f, 0.2f, 0.1f};
  // Four one-pixel lines going up from the sheet's edge, each no stronger than the one below it.
  for (int i = 0; i < 4; ++i) r.fill_rect(x1, top - 1 - i, x2, top - i, c_black, shadow[i]);
  r.fill_rect(x1, top, x2, screen_h, sheet_colour, 1);
  // The rows scroll under the header, which stays at the sheet's top.
  float header = static_cast<float>(std::round(size_unit_w(10)));
  // The rows start under the header, or lower if their own top is lower. Everything above is
  // clipped, which keeps scrolled rows out of the header.
  float rows_from = std::max(top + header, static_cast<float>(rows_top()));
  r.set_clip(static_cast<int>(x1), static_cast<int>(rows_from), static_cast<int>(x2 - x1),
             static_cast<int>(screen_h - rows_from));
  std::vector<Row> all = rows();
  for (int i = 0; i < static_cast<int>(all.size()); ++i)
    if (all[i].top < screen_h && all[i].top + all[i].height > rows_from) draw_row(all[i], i);
  r.clear_clip();
  r.draw_text("SETTINGS", static_cast<float>(sx(5)), top + static_cast<float>(size_unit_w(5)),
              title_font, HAlign::left, VAlign::middle, caption_grey, 1);
  draw_fade(all.empty() ? 0 : all.back().top + all.back().height);
  // Needed only once the rows have moved up past the header's lower edge.
  if (rows_top() < top + header) draw_top_fade(top + header);
}

// Rows scrolled under the header fade into it.
void SettingsSheet::draw_top_fade(double edge) const {
  Renderer& r = app().r();
  constexpr int strips = 8;
  double band = std::round(size_unit_h(3)) / strips;
  for (int i = 0; i < strips; ++i) {
    // The strips are laid from the bottom up: the first is lowest and faintest at 0.1125, the last
    // touches the header at 0.9.
    double y1 = edge + (strips - 1 - i) * band;
    r.fill_rect(static_cast<float>(sheet_x), static_cast<float>(y1),
                static_cast<float>(sheet_x + sheet_w), static_cast<float>(y1 + band), sheet_colour,
                0.9f * (i + 1) / strips);
  }
}

// A sheet whose rows go on below the screen's edge fades out towards it: the sign that it
// scrolls.
void SettingsSheet::draw_fade(double content_bottom) const {
  App& a = app();
  double screen_h = a.screen.h;
  // One pixel of tolerance, so that a rounding difference does not make a sheet that fits look
  // scrollable.
  if (content_bottom <= screen_h + 1) return;
  Renderer& r = a.r();
  constexpr int strips = 8;
  double band = std::round(size_unit_h(4)) / strips;
  for (int i = 0; i < strips; ++i) {
    // Here the strips run downwards, so the strongest one lies on the screen's edge.
    double y1 = screen_h - (strips - i) * band;
    r.fill_rect(static_cast<float>(sheet_x), static_cast<float>(y1),
                static_cast<float>(sheet_x + sheet_w), static_cast<float>(y1 + band), sheet_colour,
                0.9f * (i + 1) / strips);
  }
}

// Box size and switch rows get just their bar and label here, since their controls are components
// of their own. A link's icon comes after the row, whose fill would cover it.
void SettingsSheet::draw_row(const Row& row, int index) const {
  switch (row.kind) {
    case Kind::bar_box_size:
    case Kind::bar_switch: draw_settings_bar(row.top, row.height, row.text, row.line, true); break;
    case Kind::bar_colour: draw_colour_row(row); break;
    case Kind::link:
      draw_settings_link(row.top, row.height, row.text, row.line, row.link_colour, row.action,
                         "left", true, index);
      draw_icon(row);
      break;
    case Kind::gap: break;
    case Kind::footer: draw_footer(row); break;
  }
}

void SettingsSheet::draw_settings_bar(double top, double height, const std::string& text, bool line,
                                      bool enabled) const {
  Renderer& r = app().r();
  float t = static_cast<float>(top), b = static_cast<float>(top + height);
  r.fill_rect(static_cast<float>(sheet_x), t, static_cast<float>(sheet_x + sheet_w), b,
              enabled ? c_white : bar_disabled_fill, 1);
  if (!text.empty())
    r.draw_text(text, static_cast<float>(sx(15)), static_cast<float>(top + height / 2), row_font,
                HAlign::left, VAlign::middle, c_black, 1);
  if (line)
    r.fill_rect(static_cast<float>(sx(15)), b - 1, static_cast<float>(sx(95)), b, separator_grey,
                1);
}

// `row_index` must be the row's position in rows(), because update_rows() records the held row
// that way. A disabled link is grey whatever its colour code.
void SettingsSheet::draw_settings_link(double top, double height, const std::string& text,
                                       bool line, int colour, const std::string& /*action_id*/,
                                       const std::string& align, bool enabled,
                                       int row_index) const {
  Renderer& r = app().r();
  float t = static_cast<float>(top), b = static_cast<float>(top + height);
  Colour fill = !enabled ? disabled_fill : row_index == held_row ? held_colour : c_white;
  r.fill_rect(static_cast<float>(sheet_x), t, static_cast<float>(sheet_x + sheet_w), b, fill, 1);
  Colour ink = colour == 1 ? link_red : colour == 2 ? link_green : theme::accent;
  if (!enabled) ink = c_grey;
  bool middle = align == "middle";
  r.draw_text(text, static_cast<float>(middle ? sx(50) : sx(15)),
              static_cast<float>(top + height / 2), row_font,
              middle ? HAlign::centre : HAlign::left, VAlign::middle, ink, 1);
  if (line)
    r.fill_rect(static_cast<float>(sx(15)), b - 1, static_cast<float>(sx(95)), b, separator_grey,
                1);
}

void SettingsSheet::draw_icon(const Row& row) const {
  if (row.icon.empty()) return;
  // Icons are square, 0.4 of the row's height, and at least one pixel.
  int size = std::max(1, px(0.4 * row.height));
  ImageRef img = app().icon(row.icon, size, size);
  if (!img) return;
  app().r().draw_image(*img, static_cast<float>(sheet_x + row.height / 2),
                       static_cast<float>(row.top + row.height / 2), 1, 1, row.icon_angle,
                       row.icon_colour, 1);
}

void SettingsSheet::draw_colour_row(const Row& row) const {
  App& a = app();
  Renderer& r = a.r();
  draw_settings_bar(row.top, row.height, "", false, true);
  ColourPlaces c = colour_places(row.top);
  // The circle shows the colour now chosen; a plainly drawn one stands in when the art is not
  // available.
  if (circle_art_)
    r.draw_image(*circle_art_, static_cast<float>(c.circle_x), static_cast<float>(c.circle_y), 1, 1,
                 0, a.settings.theme_colour, 1);
  else
    r.fill_circle(static_cast<float>(c.circle_x), static_cast<float>(c.circle_y),
                  static_cast<float>(c.circle_d / 2), a.settings.theme_colour, 1);
  float x1 = static_cast<float>(c.bar_x1), y1 = static_cast<float>(c.bar_y1);
  if (colour_bar_ && colour_bar_->valid()) r.draw_surface(*colour_bar_, x1, y1, 1);
}

void SettingsSheet::draw_footer(const Row& row) const {
  App& a = app();
  // The block itself is in the sheet's colour, so only its text shows.
  a.r().draw_text(a.state<SettingsState>().footer, static_cast<float>(sx(10)),
                  static_cast<float>(row.top + 0.7 * row.height), footer_font, HAlign::left,
                  VAlign::middle, caption_grey, 1);
}

// The part of the screen where rows show, from the header's lower edge to the bottom. It is an
// empty rectangle when there is no panel or the panel is hidden.
LayoutRect settings_sheet_window() {
  SettingsSheet* s = panel();
  if (!s || s->sheet_state == "Hidden") return {};
  double top = std::max(0.0, s->sheet_top() + std::round(size_unit_w(10)));
  return {s->sheet_x, top, s->sheet_w, app().screen.h - top};
}

// Runs the given drawing cut to the rows' area, so that a control scrolls under the header as its
// row does. With no open panel it runs unclipped.
void settings_draw_in_sheet_window(const std::function<void()>& draw) {
  LayoutRect w = settings_sheet_window();
  if (w.empty()) return draw();
  Renderer& r = app().r();
  r.set_clip(static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.w),
             static_cast<int>(w.h));
  draw();
  r.clear_clip();
}

LayoutRect settings_gear_rect() {
  App& a = app();
  double size = std::max(1, px(a.screen.banner_height / 2));
  return LayoutRect::around(a.screen.settings_icon_padding,
                            a.screen.status_bar_h + a.screen.banner_height / 2, size, size);
}

// The area that opens the panel, larger than the drawn gear. It is moved and not cut at the
// screen's edge, so it keeps its size: one from -20 to 100 becomes 0 to 120.
LayoutRect settings_gear_touch() {
  App& a = app();
  // The banner's height from its left edge, and never less than a finger.
  double side = std::max({layout_unit_w(10), a.screen.banner_height, min_touch()});
  LayoutRect t = LayoutRect::around(a.screen.settings_icon_padding,
                                    a.screen.status_bar_h + a.screen.banner_height / 2, side,
                                    std::max(a.screen.banner_height, min_touch()));
  if (t.x < 0) t.x = 0;
  // Never below the banner, where the search field takes its touches.
  double banner_bottom = a.screen.status_bar_h + a.screen.banner_height;
  // Shifted up until it ends with the banner, but not above the top of the screen.
  if (t.bottom() > banner_bottom) t.y = std::max(0.0, banner_bottom - t.h);
  return t;
}

// The colour comes from the panel, which sets the accent on opening and grey on closing; without a
// panel the gear is grey.
void settings_draw_gear() {
  App& a = app();
  SettingsSheet* s = panel();
  LayoutRect g = settings_gear_rect();
  ImageRef gear = a.icon("gear", px(g.w), px(g.h));
  if (!gear) return;
  a.r().draw_image(*gear, static_cast<float>(a.screen.settings_icon_padding),
                   static_cast<float>(a.screen.status_bar_h + a.screen.banner_height / 2), 1, 1, 0,
                   s ? s->gear_colour : gear_grey, 1);
}

// Returns the id, not the pointer, so that the holder can later look up a switch that may already
// be gone.
ComponentId create_settings_switch(double x, const std::string& action_id, int state) {
  auto* s = app().world.create<SettingsSwitch>(action_id, state);
  s->x = x;
  return s->id();
}

// An id that finds no component is ignored.
void destroy_component(ComponentId id) {
  if (Component* c = app().world.get(id)) app().world.destroy(c);
}

// Carries out one setting by name. `value` matters for the box size and the switch; links pass 0.
void settings_action(double value, const std::string& action_id) {
  App& a = app();
  log_line("Settings action \"" + action_id + "\": " + number_text(value));
  if (action_id == "boxSize") {
    // The sign runs against the number: a negative value widens and a positive one narrows, one
    // step at a time within 1 to 20. At 20 a further negative value leaves it at 20.
    if (value < 0 && a.settings.box_number_width < 20) ++a.settings.box_number_width;
    if (value > 0 && a.settings.box_number_width > 1) --a.settings.box_number_width;
    SettingsSheet* s = panel();
    // When a handler is set it is called in place of the store write below.
    if (s && s->box_size_changed)
      s->box_size_changed();
    else
      store_save_key("data", "box_number_width", static_cast<double>(a.settings.box_number_width));
  } else if (action_id == "showLastDate") {
    // Anything but 0 counts as on, and 1 is what gets stored.
    a.settings.show_last_opened_date = value != 0 ? 1 : 0;
    store_save_key("data", "showLastOpenedDate",
                   static_cast<double>(a.settings.show_last_opened_date));
  } else if (action_id == "changePIN") {
    // Worked out from the settings now, not read from the panel, so it holds even if the label has
    // not been refreshed.
    std::string label = pin_row_text();
    if (label == "Set up a PIN") {
      a.settings.pin_is_set = 0;
      show_pin_screen("Initial-Setup");
    } else if (label == "Change PIN") {
      show_pin_screen("Change-PIN");
    } else {
      show_dialog("question", "Delete/Change PIN", "Would you like to change or delete your PIN?",
                  "", "changeDeletePIN", "", "left", "Delete", "Change");
    }
  } else if (action_id == "rateApp") {
    if (a.facts.rate_url.empty()) {
      log_line("No rate link known yet");
      show_dialog("message", "Rate This App",
                  "The store link is not known yet. It arrives the next time the app "
                  "starts with a network connection.");
      return;
    }
    open_link_and_restart(a.facts.rate_url);
  } else if (action_id == "TR_WebLink") {
    open_link_and_restart(a.web.help_url);
  } else if (action_id == "exportNotes") {
    export_all_notes();
  } else if (action_id == "importNotes") {
    show_dialog("question", "Import Notes?",
                "Importing overwrites old notes? This action cannot be undone. Continue?", "",
                "importNotes", "", "right", "Cancel", "Ok");
  } else if (action_id == "deleteAll") {
    show_dialog("question", "Delete All?",
                "Are you sure you want to delete everything? This action cannot be undone.", "",
                "deleteAll", "", "right", "Cancel", "Ok");
  }
}

// Receives the answer to a question raised by settings_action(), matched by the same name. What an
// empty value means depends on the question, so the PIN question must be dealt with before the
// general test for empty.
void settings_on_answer(const std::string& action_id, const std::string& value) {
  App& a = app();
  if (action_id == "changeDeletePIN") {
    // A non-empty answer is "Change"; an empty one is "Delete" and falls through to clearing the
    // flag, in memory and in the store.
    if (!value.empty()) return show_pin_screen("Change-PIN");
    a.settings.pin_is_set = 0;
    store_save_key("data", "have_set_PIN", 0.0);
    return;
  }
  // For the remaining questions an empty answer means the user declined.
  if (value.empty()) return;
  if (action_id == "deleteAll") {
    log_line("Deleting all app data");
    delete_all_app_data();
  } else if (action_id == "importNotes") {
    import_all_notes();
  }
}
