/*
 * Tells callers whether the settings panel is away and carries out the answers to its questions.
 */
#include "settings_sidebar.h"

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/store.h"
#include "notes_transfer.h"
#include "pin_screen.h"

bool settings_hidden() {
  auto* s = app().world.find<settingsSidebar>();
  return !s || s->settState == "Hidden";
}

void settings_on_answer(const std::string& actionID, const std::string& value) {
  App& a = app();
  if (actionID == "changeDeletePIN") {
    // An empty value is an answer here and turns the PIN flag off, so this case comes before the
    // empty check below.
    if (!value.empty()) return create_PIN("Change-PIN");
    a.have_set_PIN = 0;
    ini_saveKey("data", "have_set_PIN", 0.0);
    return;
  }
  if (value.empty()) return;
  if (actionID == "deleteAll") {
    DM("Deleting all app data");
    settDeleteMaps();
  } else if (actionID == "importNotes") {
    settings_importAllNotes();
  }
}
