#pragma once
#include <array>
#include <optional>
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"

// The hidden debug panel for support and testing: twenty quick presses in the top strip open it.
// It shows device facts, shows or copies the log, switches the debug overlays, copies the
// catalogue to the clipboard or loads one from it, and resets the app. It lives for the whole run
// and reacts to every press, whatever else is on screen, except while the PIN screen is up: then
// it counts nothing and closes.
class DebugPanel : public Component, public LayoutSource {
 public:
  DebugPanel() { depth = depth::debug_panel; }
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void report_layout(LayoutReport& report) const override;

  // Timer 0 starts the count again one second after the last counted press.
  static constexpr int reset_timer = 0;
  static constexpr int presses_to_open = 20;
  static constexpr int count_shown_from = 18;

  int tap_count = 0;
  int state = 0;  // 0 closed, 1 open

  enum class Item { show_info, view_log, switch_debug, copy_log, save_load, reset_all };
  // A menu item: its label, the height it is drawn at and the band of heights that takes its
  // presses, in percent of the screen height, on a portrait screen. A press takes the item's
  // whole pitch, the band grown to the next item's.
  struct MenuItem {
    Item item;
    const char* label;
    double drawn_at, band_top, band_bottom;
  };
  static constexpr std::array<MenuItem, 6> menu = {{
      {Item::show_info, "Show Info", 21, 18, 24},
      {Item::view_log, "View log", 29, 26, 31},
      {Item::switch_debug, "Switch debug mode", 37, 34, 40},
      {Item::copy_log, "Copy Log", 45, 42, 48},
      {Item::save_load, "Save/Load DS_MAP", 53, 50, 56},
      {Item::reset_all, "RESET ALL", 61, 58, 64},
  }};
  // The item whose band holds a point, if any (the panel being open or not).
  std::optional<Item> item_at(double px, double py) const;
  // The panel, and where an item takes presses: in portrait a band across the panel; in
  // landscape the items stand in two columns of three below the title.
  LayoutRect panel_rect() const;
  LayoutRect item_rect(std::size_t i) const;
  double title_y() const;
  bool in_panel(double px, double py) const;
  // Whether presses reach the panel now: no PIN screen and none of its own questions is up.
  bool listening() const;

 private:
  void count_press(double py);
  void open();
  void close();
  void lock_out();
  void press_open_panel(double px, double py);
  Font font_;
};

// The device facts "Show Info" shows, one per line.
std::string debug_info_text();
// The log as "Copy Log" puts it on the clipboard: every line break written as line feed,
// carriage return, line feed, carriage return.
std::string log_for_clipboard(const std::string& log);
// The answer to "Save or Load. Enter 0 to save, 1 to load.": 0 copies the catalogue to the
// clipboard, 1 loads one from it (when it holds one) and restarts the app.
void save_load_catalogue(int answer);
// "RESET ALL": the store file and (with a catalogue) the maps are deleted, and the app restarts.
void reset_all();
