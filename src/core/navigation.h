#pragma once
#include <string>

#include "layout_report.h"
#include "world.h"

// The moves between the app's screens, and which of them are up, for a subsystem that opens or
// waits for another's screen without naming it. The app layer provides the one the app runs with;
// without it (a test of the core alone) nothing opens and no screen is up.
class Navigation {
 public:
  virtual ~Navigation() = default;

  // The PIN screen, in a mode: "Initial-Setup", "Continue" or "Change-PIN".
  virtual void show_pin_screen(const std::string& /*mode*/) {}
  virtual bool pin_screen_up() const { return false; }

  // The full-screen map view.
  virtual bool map_screen_up() const { return false; }
  // Starts decoding the pictures of catalogue row `row`, a frame before its map screen opens.
  virtual void prepare_map_screen(int /*row*/) {}
  // Opens the map screen on catalogue row `row`, the one `open_map_row` names.
  virtual void open_map_screen(int /*row*/) {}
  // Closes the map screen and every part of it, saving the notes and the drawing and stamping
  // the map's date. `capture` 1 slides a picture of the screen away over the library (back icon,
  // BACK key); 0 closes at once (the page was dragged off). `caller` is tinted first and
  // destroyed last.
  virtual void close_map_screen(Component* /*caller*/, int /*capture*/) {}
  // The screen over the library has gone: the library's boxes take presses again.
  virtual void library_takes_presses() {}
  // The gear in the library's banner that opens the settings sheet: drawn by the library with its
  // banner, where it stands and where a press takes it.
  virtual void draw_settings_gear() const {}
  virtual LayoutRect settings_gear_rect() const { return {}; }
  virtual LayoutRect settings_gear_touch() const { return {}; }

  // The screen that downloads a map pack from a link.
  virtual void open_download_screen() {}
  virtual bool download_screen_up() const { return false; }

  // The settings sheet is away (or not made).
  virtual bool settings_sheet_hidden() const { return true; }

  // A pack update is being checked, asked about or installed.
  virtual bool pack_update_running() const { return false; }

  // Whether the PIN screen that is up came up after the component with this id.
  virtual bool pin_screen_up_after(ComponentId /*id*/) const { return false; }

  // The catalogue changed: the library counts its sections anew.
  virtual void catalogue_changed() {}
  // A picture of the screen as it is now, faded out ("fade") or slid away ("slideRight",
  // "slideLeft") over whatever comes up under it.
  virtual void start_screen_transition(const std::string& /*method*/) {}
};
