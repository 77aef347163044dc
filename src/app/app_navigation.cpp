/*
 * Carries out the core's navigation requests by passing them to the screens' own code. Components
 * are looked up in the world on each call and no pointer is kept, so a screen that is gone is
 * simply not found. Opening and closing the map screen goes through the one `map_screen_` member.
 */
#include "app_navigation.h"

#include "../core/app.h"
#include "../library/library_grid.h"
#include "../online/pack_download_screen.h"
#include "../online/pack_updater.h"
#include "../settings/pin_screen.h"
#include "../settings/settings_sheet.h"
#include "../viewer/map_view.h"
#include "../viewer/screen_capture.h"

// The leading :: is needed: without it the name would mean this method, which would call itself
// without end.
void AppNavigation::show_pin_screen(const std::string& mode) { ::show_pin_screen(mode); }

bool AppNavigation::pin_screen_up() const { return pin_screen_exists(); }

bool AppNavigation::map_screen_up() const { return map_view_exists(); }

void AppNavigation::prepare_map_screen(int row) { map_screen_.prepare(row); }

void AppNavigation::open_map_screen(int row) { map_screen_.open(row); }

void AppNavigation::close_map_screen(Component* caller, int capture) {
  map_screen_.close(caller, capture);
}

void AppNavigation::library_takes_presses() {
  // Does nothing while no library is in the world.
  if (auto* library = app().world.find<LibraryGrid>()) library->can_press_box = 1;
}

void AppNavigation::draw_settings_gear() const { settings_draw_gear(); }

LayoutRect AppNavigation::settings_gear_rect() const { return ::settings_gear_rect(); }

LayoutRect AppNavigation::settings_gear_touch() const { return ::settings_gear_touch(); }

void AppNavigation::open_download_screen() { app().world.create<PackDownloadScreen>(); }

bool AppNavigation::download_screen_up() const { return downloader_exists(); }

bool AppNavigation::settings_sheet_hidden() const { return settings_hidden(); }

bool AppNavigation::pack_update_running() const { return app().world.exists<PackUpdater>(); }

bool AppNavigation::pin_screen_up_after(ComponentId id) const {
  const PinScreen* pin = app().world.find<PinScreen>();
  // False without a PIN screen, and also when `id` is the PIN screen's own.
  return pin && pin->id() > id;
}

void AppNavigation::catalogue_changed() {
  if (auto* library = app().world.find<LibraryGrid>()) library->set_library_section_stats();
}

void AppNavigation::start_screen_transition(const std::string& method) {
  app().world.create<ScreenCapture>()->method = method;
}
