/*
 * Ties the action ids of dialogs to the functions that take their answers or hear of their
 * dismissal, in one constant table handed out as a span. The handlers written here look their
 * component up in the running app's world at the moment of the call, so an answer that comes after
 * its owner is gone is dropped.
 */
#include "dialog_routes.h"

#include "../annotations/notes_editor.h"
#include "../core/app.h"
#include "../online/pack_download_screen.h"
#include "../online/pack_updater.h"
#include "../settings/pin_screen.h"
#include "../settings/settings_sheet.h"

namespace {

// Hands the answer to the living component of kind Owner, if there is one.
template <class Owner>
void to(const std::string& action_id, const std::string& value) {
  if (auto* owner = app().world.find<Owner>()) owner->on_answer(action_id, value);
}

// "Update maps?" declined: the update ends.
void end_update() {
  if (auto* updater = app().world.find<PackUpdater>()) app().world.destroy(updater);
}

void wrong_pin_dismissed() {
  if (auto* pin = app().world.find<PinScreen>()) pin->wrong_pin_dismissed();
}

void notes_copied_dismissed() {
  if (auto* editor = app().world.find<NotesEditor>()) editor->right_selected = 0;
}

// A route may set an answer, a dismissal or both; fields left out keep their defaults. The array
// has static storage, so the span returned below stays valid for the whole run.
constexpr DialogRoute routes[] = {
    {.action_id = "deleteAll", .answer = settings_on_answer},
    {.action_id = "importNotes", .answer = settings_on_answer},
    {.action_id = "changeDeletePIN",
     .answer = settings_on_answer,
     .left_answers = true,
     .yields_to_pin_screen = true},
    {.action_id = "want_to_download_map_update",
     .answer = to<PackUpdater>,
     .dismissed = end_update},
    {.action_id = "url_password_updating", .answer = to<PackUpdater>},
    {.action_id = "url_password_1", .answer = to<PackDownloadScreen>},
    {.action_id = "notes-clear-button", .answer = to<NotesEditor>, .left_answers = true},
    {.action_id = "pinMessage", .dismissed = wrong_pin_dismissed},
    {.action_id = "notes-copy", .dismissed = notes_copied_dismissed},
};

}  // namespace

std::span<const DialogRoute> app_dialog_routes() { return routes; }
