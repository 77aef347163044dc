/*
 * Receives the answers of the update question and the password dialog and turns them into timers,
 * of which timer 1 removes the component.
 */
#include "ini_map_updater.h"

#include "../core/app.h"
#include "../dialogs/display_notification.h"

void ini_mapUpdater::timer(int n) {
  if (n == 1) {
    app().world.destroy(this);
  } else if (n == 2) {
    DM("Updater: password check requested");
  } else if (n == 5) {
    DM("Updater: update start requested");
  }
}

// An empty answer to the update question does nothing, whereas an empty password ends the updater.
void ini_mapUpdater::on_answer(const std::string& actionID, const std::string& value) {
  if (actionID == "want_to_download_map_update") {
    if (!value.empty()) arm(2, 1);
  } else if (value.empty()) {
    app().world.destroy(this);
  } else if (value == map_password_text) {
    DM("Correct password");
    received_correct_password = 1;
    arm(5, 1);
  } else {
    arm(1, 1);
    display_notification("message", "Wrong Password", "Incorrect Password.");
  }
}
