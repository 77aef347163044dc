#include "app_data.h"

#include "../platform/files.h"
#include "app.h"
#include "background_work.h"
#include "store.h"

void remove_app_data() {
  App& a = app();
  log_line("Deleting all files");
  // The updater's download ("data.zip", while it arrives "data.zip.part") sits beside the maps.
  for (const char* part : {"Maps", "Update", "Backups", "data.zip", "data.zip.part"}) {
    std::string path = a.storage.save_location + part;
    if (files::exists(path) && !files::remove_all(path))
      log_line(std::string("Could not delete ") + part);
  }
  // What waits, set aside, for a background worker to remove it.
  for (const std::string& name : files::list_all(a.storage.save_location))
    if (BackgroundWork::set_aside(name)) files::remove_all(a.storage.save_location + name);
  store_settle();
  bool had_store = files::exists(a.storage.save_location + "game-data.ini");
  bool deleted = store_delete();
  if (!had_store)
    log_line("No game-data.ini to delete");
  else
    log_line(deleted ? "Deleted game-data.ini" : "Could not delete game-data.ini");
}

void delete_all_app_data() {
  remove_app_data();
  app().request_restart();
}
