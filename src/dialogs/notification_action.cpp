#include "notification_action.h"

#include "../annotations/keyboard_notes_v2.h"
#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/store.h"
#include "../online/ini_map_updater.h"
#include "../online/init_map_downloader.h"
#include "../settings/notes_transfer.h"
#include "../settings/pin_screen.h"
#include "display_notification.h"
#include "notification.h"

namespace {

// The typed text of an input dialog is a password: the log only learns whether one was given.
std::string loggable_value(const notification& dialog, const std::string& value) {
  if (dialog.style == "input") return value.empty() ? "(empty)" : "(text given)";
  return value.empty() ? "(empty)" : value;
}

void download_password(const std::string& value) {
  auto* d = app().world.find<init_mapDownloader>();
  if (!d) return;
  if (value.empty()) {
    d->debugMessage.clear();
    d->show_loading_gif = 0;
    d->arm(4, 1);
  } else if (value == d->map_password_text) {
    d->received_correct_password = 1;
    d->can_show_progress = 1;
    d->show_loading_gif = 1;
    d->arm(5, 1);
  } else {
    d->debugMessage = "Incorrect password";
    d->arm(4, 1);
  }
}

void update_password(const std::string& value) {
  App& a = app();
  auto* u = a.world.find<ini_mapUpdater>();
  if (!u) return;
  if (value.empty()) {
    a.world.destroy(u);
  } else if (value == u->map_password_text) {
    DM("Correct password");
    u->received_correct_password = 1;
    u->arm(5, 1);
  } else {
    u->arm(1, 1);
    display_notification("message", "Wrong Password", "Incorrect Password.");
  }
}

}  // namespace

void notification_action(notification& dialog, const std::string& actionID,
                         const std::string& value) {
  App& a = app();
  DM("Dialog answer \"" + actionID + "\": " + loggable_value(dialog, value));
  if (actionID == "url") {
    if (value.empty() || dialog.myURL.empty()) return;
    DM("Opening URL: " + dialog.myURL);
    if (!a.sys().open_url(dialog.myURL)) DM("Could not open the link");
  } else if (actionID == "deleteAll") {
    if (value.empty()) return;
    DM("Deleting all app data");
    settDeleteMaps();
  } else if (actionID == "want_to_download_map_update") {
    if (value.empty()) return;
    if (auto* u = a.world.find<ini_mapUpdater>()) u->arm(2, 1);
  } else if (actionID == "importNotes") {
    if (value.empty()) return;
    settings_importAllNotes();
  } else if (actionID == "url_password_1") {
    download_password(value);
  } else if (actionID == "url_password_updating") {
    update_password(value);
  } else if (actionID == "changeDeletePIN") {
    if (value.empty()) {
      a.have_set_PIN = 0;
      ini_saveKey("data", "have_set_PIN", 0.0);
    } else {
      create_PIN("Change-PIN");
    }
  } else if (actionID == "notes-clear-button") {
    auto* editor = a.world.find<keyboardNotesV2>();
    if (!editor) return;
    editor->left_selected = 0;
    if (value.empty())
      editor->can_click = 1;
    else
      editor->arm(5, 1);
  }
}
