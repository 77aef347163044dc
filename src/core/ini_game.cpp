/*
 * Runs the app's start-up from a component that destroys itself afterwards. Creation sets up the
 * view, works out the folders and service addresses held in the App, starts the store, clears
 * broken-off downloads, and then creates the screens. The folders come early because the clean-up
 * and the recovery of a maps replacement both work inside the save location. Two timers drive the
 * rest: one for the welcome of a first run, one that destroys the component.
 */
#include "ini_game.h"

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

std::string desktop_save_location(const std::string& override_dir) {
  std::string dir = override_dir;
  if (dir.empty()) {
    // The explicit folder wins, then XDG_DATA_HOME, then HOME, then the current folder; a variable
    // set to nothing counts as unset.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
      dir = std::string(xdg) + "/terravo";
    else
      dir = std::string(home && *home ? home : ".") + "/.local/share/terravo";
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path abs = std::filesystem::absolute(dir, ec);
  std::string out = abs.lexically_normal().string();
  // App paths use backslashes and end in one, so file names can be appended directly: /home/a/x
  // becomes \home\a\x\.
  std::replace(out.begin(), out.end(), '/', '\\');
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

void iniGlobalVars() {
  App& a = app();
  a.settingsEndNotes = "TERRAVO  " + a.version_num;
  // Trailing slashes are trimmed because each address below adds its own.
  std::string base = a.options().service_base.empty() ? service_base : a.options().service_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  a.PHP_validation_URL = base + "/0/assets/validateURL.php?";
  a.shortcutURL = base + "/0/assets/shortcuts.json";
  a.info_url = base + "/0/assets/trInfoV3.json";
  a.helpURL = base + "/";
  a.settingsIconPadding = rmW(7);
  a.srbrH = 50;
  a.notesFont = font(1, uW(95), "This is a test to say hello man", 1);
  a.InputBoxFont = Font{1, 4};
  a.gradientX1 = rmW(65);
  a.gradientY1 = rmH(66.14);
  a.gradientX2 = rmW(66.66);
  a.gradientY2 = rmH(66.14);
  a.lastDrawingColUsed = a.userCol_theme;
  a.save_location = desktop_save_location(a.options().data_dir);
  a.maps_folder = a.save_location + "Maps\\";
  a.drawingSaveLocation = a.maps_folder + "Drawings\\";
  // Maps stands for all three folders: they are made only when it is missing.
  if (!files::exists(a.save_location + "Maps")) {
    files::make_dirs(a.save_location + "Maps");
    files::make_dirs(a.save_location + "Update");
    files::make_dirs(a.save_location + "Maps\\Drawings");
    DM("Save location: " + a.save_location);
  }
}

void ini(ini_game& self) {
  App& a = app();
  iniViewSetup();
  iniGlobalVars();
  StoreStart start = store_start();
  if (!start.later_run) self.arm(ini_game::welcome_timer, 1);
  // Downloads that a crash broke off, of the download screen and of the updater.
  for (const char* leftover :
       {"Maps\\data.zip", "Maps\\data.zip.part", "data.zip", "data.zip.part"})
    a.background_work.remove(a.save_location + leftover, a.save_location);
  // What an earlier run renamed aside to remove and did not remove before it ended.
  a.background_work.remove_leftovers(a.save_location);
  recover_maps_replacement(a.save_location, a.updateID);
  a.world.create<storeSaver>();
  store_close(store_open());
  // The notices save through the store that later writers use, so that they are kept.
  if (start.later_run) a.subsystems().queue_launch_notices(a);
  if (start.notice)
    a.subsystems().notify(a, start.notice->id, start.notice->title, start.notice->text);
}

void ini_game::create() {
  App& a = app();
  ini(*this);
  a.subsystems().create_standing_screens(a);
  if (a.mapsDownloaded == 0) createDemoMaps();
  if (a.http().network_available()) a.subsystems().create_online_checks(a);
  // Armed well past the welcome timer's 1, as that timer needs the component alive.
  arm(end_timer, 100);
}

void ini_game::timer(int n) {
  if (n == welcome_timer) {
    app().subsystems().welcome(app());
  } else if (n == end_timer) {
    app().world.destroy(this);
  }
}
