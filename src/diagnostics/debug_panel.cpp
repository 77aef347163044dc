/*
 * Runs a debug menu that opens after enough presses near the top of the screen, each soon after
 * the last. While the panel is closed, `update` turns a press into a count; while it is open, into
 * a menu item or a close, and `run` hands the item to one helper. Opening takes the app's input
 * gate and closing gives it back, while the PIN screen overrides both. Drawing, hit testing and
 * the layout report share the same rectangles, so what is seen is what can be pressed.
 */
#include "debug_panel.h"

#include <cmath>

#include "../core/app.h"
#include "../core/app_data.h"
#include "../core/catalogue.h"
#include "../core/integer_prompt.h"
#include "../core/metrics.h"
#include "../core/store.h"
#include "../platform/files.h"
#include "clipboard_catalogue.h"
#include "log_viewer.h"

namespace {

const Colour panel_red = make_colour(128, 0, 0);
const Colour title_orange = make_colour(255, 160, 64);

std::string device_code(DeviceKind d) {
  switch (d) {
    case DeviceKind::desktop: return "desktop";
    case DeviceKind::android: return "android";
    case DeviceKind::ios: return "ios";
  }
  // Reached only by a value outside the enumerators; it keeps every path returning a string.
  return "";
}

void say(const std::string& title, const std::string& text) {
  app().sys().message_box(title, text);
}

void show_info() { say("Show Info", debug_info_text()); }

void toggle_log_viewer() {
  App& a = app();
  // The viewer's existence is the on/off state, so no flag is needed: `find` skips a destroyed
  // component at once, and the next call creates a new one.
  if (auto* shown = a.world.find<LogViewer>())
    a.world.destroy(shown);
  else
    a.world.create<LogViewer>();
}

void switch_debug_mode() {
  App& a = app();
  // Any value other than 1 switches to 1, so the result is 0 or 1 whatever was there before.
  a.debug.overlay = a.debug.overlay == 1 ? 0 : 1;
  log_line("Debug mode " + std::to_string(a.debug.overlay));
}

void copy_log() {
  app().sys().clipboard_set(log_for_clipboard(app().log.text));
  say("Copy Log", "Log copied to clipboard");
}

void ask_save_or_load() {
  // The answer comes back through `save_load_catalogue`; while the prompt exists, `listening`
  // keeps presses from reaching the panel.
  ask_integer("Save or Load. Enter 0 to save, 1 to load.", 0, save_load_catalogue);
}

void copy_catalogue() {
  app().sys().clipboard_set(table_write(app().tables.catalogue));
  say("Save/Load DS_MAP", "Copied ds_mapData to clipboard");
}

// A catalogue replaces `catalogue` only once it is checked and saved; the restart then starts from
// the store. When the save fails, the catalogue in memory and in the store stay the old one.
void load_catalogue() {
  App& a = app();
  say("Save/Load DS_MAP", "Loading ds_mapData from clipboard..");
  // Without text on the clipboard this gives an empty string, which the check below turns down
  // like any other text that is not a catalogue.
  std::string text = a.sys().clipboard_has_text() ? a.sys().clipboard_get() : std::string();
  std::optional<Table> loaded = catalogue_from_clipboard(text, a.tables.catalogue_columns);
  if (!loaded) {
    log_line("The clipboard does not hold a catalogue");
    say("Save/Load DS_MAP", "The clipboard does not hold a catalogue");
    return;
  }
  KeyFile& kf = store_open();
  // Read before the write below replaces it, because a failed save needs the old text to put back.
  std::string old_text = kf.read_string("grids", "global.ds_mapData", "0");
  kf.write_string("grids", "global.ds_mapData", table_write(*loaded));
  // Waits for the outcome instead of only handing the bytes over: the restart reads the store, so
  // the new catalogue must have been written by then.
  if (!store_close_and_wait(kf)) {
    // The open store already took the new text; left there, a later save of something else could
    // write the catalogue the user was told was not loaded.
    kf.write_string("grids", "global.ds_mapData", old_text);
    say("Save/Load DS_MAP", "Could not save the catalogue; nothing was changed");
    return;
  }
  a.tables.catalogue = std::move(*loaded);
  // The height comes from the app's table, since `loaded` has been moved from.
  log_line("Catalogue loaded from the clipboard: " + std::to_string(a.tables.catalogue.height()) +
           " maps");
  say("Save/Load DS_MAP", "Overwritten data. Restarting..");
  a.request_restart();
}

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// an item is added.
void run(DebugPanel::Item item) {
  using Item = DebugPanel::Item;
  switch (item) {
    case Item::show_info: return show_info();
    case Item::view_log: return toggle_log_viewer();
    case Item::switch_debug: return switch_debug_mode();
    case Item::copy_log: return copy_log();
    case Item::save_load: return ask_save_or_load();
    case Item::reset_all: return reset_all();
  }
}

}  // namespace

std::string debug_info_text() {
  App& a = app();
  SystemServices& sys = a.sys();
  SystemServices::DisplaySize display = sys.display_size();
  // Rounds to the nearest whole number, so 23.6 shows as 24; `std::to_string` on the double itself
  // would print six decimals.
  auto whole = [](double v) { return std::to_string(std::lround(v)); };
  return "Display size = " + std::to_string(display.width) + " x " +
         std::to_string(display.height) + "\nRoom size: " + std::to_string(a.screen.w) + " x " +
         std::to_string(a.screen.h) + "\n  \nStatus bar height: " + whole(a.screen.status_bar_h) +
         "\nConnected to net: " + (sys.network_available() ? "1" : "0") +
         "\nos_device: " + device_code(a.device()) + "\nos_version: " + sys.os_version() +
         "\nglobal.version_num: " + a.facts.version_text +
         "\nTimes app opened: " + std::to_string(a.facts.launch_count);
}

std::string log_for_clipboard(const std::string& log) {
  std::string out;
  // Each newline grows by three characters, so the spare sixteenth is enough for one newline in 48
  // characters: 4800 characters with 100 newlines need 5100. A log with shorter lines only makes
  // the string grow again.
  out.reserve(log.size() + log.size() / 16);
  for (char c : log) {
    // One newline becomes four characters, so "a\nb" turns into "a\n\r\n\rb".
    if (c == '\n')
      out += "\n\r\n\r";
    else
      out += c;
  }
  return out;
}

// An answer other than 0 or 1 does nothing.
void save_load_catalogue(int answer) {
  if (answer == 0) copy_catalogue();
  if (answer == 1) load_catalogue();
}

void reset_all() {
  log_line("RESET ALL");
  delete_all_app_data();
}

void DebugPanel::create() { font_ = Font{1, 3}; }

bool DebugPanel::listening() const {
  return !app().navigation().pin_screen_up() && !app().world.exists<IntegerPrompt>();
}

void DebugPanel::update() {
  App& a = app();
  // Tested before `listening`, which is also false under the PIN screen and would return without
  // clearing the count or the panel.
  if (app().navigation().pin_screen_up()) return lock_out();
  if (!listening()) return;
  const Pointer& p = a.input.finger[0];
  if (!p.pressed) return;
  // The branch is chosen once per press, so the press that opens the panel is not also taken as a
  // press on it.
  if (state == 0)
    count_press(p.y);
  else
    press_open_panel(p.x, p.y);
}

void DebugPanel::count_press(double py) {
  if (py >= app().screen.banner_height + 10) return;
  ++tap_count;
  // Each press starts the second again, so the limit is on the gap between presses, not on the
  // whole series.
  arm(reset_timer, App::frames_per_second);
  if (tap_count >= presses_to_open) open();
}

void DebugPanel::open() {
  // `count_press` has just armed this timer; left running, it would set the count to zero under
  // the open panel.
  disarm(reset_timer);
  state = 1;
  app().input_gate.free = 0;
  tap_count = presses_to_open + 1;
  log_line("Debug panel opened");
}

void DebugPanel::close() {
  state = 0;
  app().input_gate.free = 1;
  tap_count = 0;
}

// The PIN screen came up: nothing counted so far counts, and an open panel goes, with its
// prompt, without an answer and without giving the input back, which the PIN screen holds now.
void DebugPanel::lock_out() {
  disarm(reset_timer);
  tap_count = 0;
  state = 0;
  dismiss_integer_prompt();
}

void DebugPanel::press_open_panel(double px, double py) {
  // A press outside the panel closes it; one inside that meets no item, such as on the title,
  // leaves it open.
  if (!in_panel(px, py)) return close();
  if (auto item = item_at(px, py)) run(*item);
}

LayoutRect DebugPanel::panel_rect() const {
  if (landscape())
    return LayoutRect::corners(layout_unit_w(10), layout_unit_h(5), layout_unit_w(90),
                               layout_unit_h(95));
  return LayoutRect::corners(layout_unit_w(10), layout_unit_h(10), layout_unit_w(90),
                             layout_unit_h(90));
}

double DebugPanel::title_y() const {
  // In landscape the items start 8 units below the panel's top, so 4 units puts the title midway
  // in the strip above them.
  return landscape() ? panel_rect().y + size_unit_h(4) : layout_unit_h(13);
}

LayoutRect DebugPanel::item_rect(std::size_t i) const {
  LayoutRect p = panel_rect();
  if (landscape()) {
    // Landscape lays the items out in two columns and three rows, filled row by row. The integer
    // division gives the row and the remainder the column: item 3 has 3 / 2 = 1 and 3 % 2 = 1, so
    // it stands in the second row on the right.
    double top = p.y + size_unit_h(8), h = (p.bottom() - top) / 3;
    return {p.x + (i % 2) * p.w / 2, top + (i / 2) * h, p.w / 2, h};
  }
  // The bands lie 8 % apart: each takes half the way to its neighbours.
  const MenuItem& m = menu[i];
  return LayoutRect::corners(p.x, layout_unit_h(m.drawn_at - 4), p.right(),
                             layout_unit_h(m.drawn_at + 4));
}

bool DebugPanel::in_panel(double px, double py) const {
  LayoutRect p = panel_rect();
  // The panel's edges count as inside.
  return !(px < p.x || px > p.right() || py < p.y || py > p.bottom());
}

std::optional<DebugPanel::Item> DebugPanel::item_at(double px, double py) const {
  for (std::size_t i = 0; i < menu.size(); ++i) {
    LayoutRect t = item_rect(i);
    if (t.contains(px, py)) return menu[i].item;
  }
  return std::nullopt;
}

void DebugPanel::report_layout(LayoutReport& report) const {
  // A closed panel reports nothing, as it has no buttons to press.
  if (state != 1) return;
  report.modal_layer();
  for (std::size_t i = 0; i < menu.size(); ++i) {
    LayoutRect t = item_rect(i);
    // The id is the item's place in `menu`, so reordering the menu changes which item an id names.
    report.add({"debug-" + std::to_string(i), LayoutKind::button, menu[i].label, t, t});
  }
}

void DebugPanel::timer(int n) {
  // Runs when a second passes without another press; the next press then counts as the first.
  if (n == reset_timer) tap_count = 0;
}

void DebugPanel::draw() {
  App& a = app();
  Renderer& r = a.r();
  if (state == 1) {
    r.fill_rect(0, 0, a.screen.w, a.screen.h, c_black, 0.5f);
    LayoutRect p = panel_rect();
    r.fill_rect(p.x, p.y, p.right(), p.bottom(), panel_red, 1);
    const float cx = a.screen.w / 2.0f;
    r.draw_text("Debug Options:", cx, title_y(), font_, HAlign::centre, VAlign::middle,
                title_orange, 1);
    for (std::size_t i = 0; i < menu.size(); ++i) {
      LayoutRect t = item_rect(i);
      float ty = landscape() ? t.y + t.h / 2 : layout_unit_h(menu[i].drawn_at);
      r.draw_text(menu[i].label, t.x + t.w / 2, ty, font_, HAlign::centre, VAlign::middle, c_white,
                  1);
    }
  }
  // The count of the last presses stands in the banner, left of the inbox badge and clear of
  // the gear, the title and the open panel's own title.
  if (tap_count >= count_shown_from)
    r.draw_text(std::to_string(tap_count),
                static_cast<float>(a.screen.w - 2 * a.screen.settings_icon_padding),
                static_cast<float>(a.screen.status_bar_h + a.screen.banner_height / 2), font_,
                HAlign::right, VAlign::middle, c_black, 1);
}
