/*
 * Brings the app from launch to its first screens: paths and shared values, then the store,
 * clean-up of broken-off work, notices and screens. StartUp::create runs the whole sequence at
 * once through run_start_up, and the controller then stays only for its timers. The order matters
 * because later steps build their paths from the save location that set_initial_globals stores.
 */
#include "start_up.h"

#include <cstdlib>
#include <filesystem>

#include "../platform/files.h"
#include "app.h"
#include "build_settings.h"
#include "catalogue.h"
#include "maps_replacement.h"
#include "metrics.h"
#include "store.h"
#include "store_saver.h"

// A variable that is set but empty counts as unset, and without a home folder the path starts at
// the working folder. An override of /tmp/x comes back as \tmp\x\.
std::string desktop_save_location(const std::string& override_dir) {
  std::string dir = override_dir;
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
      dir = std::string(xdg) + "/terravo";
    else
      dir = std::string(home && *home ? home : ".") + "/.local/share/terravo";
  }
  // With an error code a folder that cannot be created throws no exception here, and the path is
  // still worked out.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path abs = std::filesystem::absolute(dir, ec);
  std::string out = abs.lexically_normal().string();
  std::replace(out.begin(), out.end(), '/', '\\');
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

std::string service_base_address() {
  const LaunchOptions& o = app().options();
  std::string base = o.service_base.empty() ? service_base : o.service_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // All trailing slashes are gone by now, so a caller can append "/" without doubling it.
  return base;
}

void set_initial_globals() {
  App& a = app();
  a.web.help_url = service_base_address() + "/";
  a.screen.settings_icon_padding = layout_unit_w(7);
  a.settings.gradient_x1 = layout_unit_w(65);
  a.settings.gradient_y1 = layout_unit_h(66.14);
  a.settings.gradient_x2 = layout_unit_w(66.66);
  a.settings.gradient_y2 = layout_unit_h(66.14);
  a.settings.last_brush_colour = a.settings.theme_colour;
  a.storage.save_location = desktop_save_location(a.options().data_dir);
  // Built from one another, so save_location must come first.
  a.storage.maps_folder = a.storage.save_location + "Maps\\";
  a.storage.drawings_folder = a.storage.maps_folder + "Drawings\\";
  // The Maps folder alone decides whether the three folders are made and the location is logged; a
  // later launch that finds it skips the block.
  if (!files::exists(a.storage.save_location + "Maps")) {
    files::make_dirs(a.storage.save_location + "Maps");
    files::make_dirs(a.storage.save_location + "Update");
    files::make_dirs(a.storage.save_location + "Maps\\Drawings");
    log_line("Save location: " + a.storage.save_location);
  }
}

void run_start_up(StartUp& self) {
  App& a = app();
  set_up_screen_metrics();
  set_initial_globals();
  StoreStart start = store_start();
  if (!start.later_run) self.arm(StartUp::welcome_timer, 1);
  // Downloads that a crash broke off, of the download screen and of the updater.
  for (const char* leftover :
       {"Maps\\data.zip", "Maps\\data.zip.part", "data.zip", "data.zip.part"})
    a.background_work.remove(a.storage.save_location + leftover, a.storage.save_location);
  // What an earlier run renamed aside to remove and did not remove before it ended.
  a.background_work.remove_leftovers(a.storage.save_location);
  recover_maps_replacement(a.storage.save_location, a.facts.pack_edition);
  a.world.create<StoreSaver>();
  store_close(store_open());
  // The notices save through the store that later writers use, so that they are kept.
  if (start.later_run) a.subsystems().queue_launch_notices(a);
  // Independent of later_run, so a notice from the store's start is shown on a first run too, and
  // after the queued ones on a later run.
  if (start.notice)
    a.subsystems().notify(a, start.notice->id, start.notice->title, start.notice->text);
}

void StartUp::create() {
  App& a = app();
  run_start_up(*this);
  a.subsystems().create_standing_screens(a);
  if (a.facts.maps_downloaded == 0) create_demo_maps();
  if (a.http().network_available()) a.subsystems().create_online_checks(a);
  // Longer than the welcome timer's 1, so the welcome comes before the controller is destroyed.
  arm(end_timer, 100);
}

void StartUp::timer(int n) {
  if (n == welcome_timer) {
    app().subsystems().welcome(app());
  } else if (n == end_timer) {
    // The controller gives itself up here, so nothing after this may use its members.
    app().world.destroy(this);
  }
}
