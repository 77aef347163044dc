#include "dialog_action.h"

#include <string_view>

#include "../annotations/notes_editor.h"
#include "../core/app.h"
#include "../online/pack_download_screen.h"
#include "../online/pack_updater.h"
#include "../settings/settings_sheet.h"
#include "dialog.h"

namespace {

// The typed text of an input dialog is a password: the log only learns whether one was given.
std::string loggable_value(const Dialog& dialog, const std::string& value) {
  if (dialog.style == "input") return value.empty() ? "(empty)" : "(text given)";
  return value.empty() ? "(empty)" : value;
}

using Answer = void (*)(Dialog& dialog, const std::string& action_id, const std::string& value);

// Hands the answer to the living component of kind Owner, if there is one.
template <class Owner>
void to(Dialog&, const std::string& action_id, const std::string& value) {
  if (auto* owner = app().world.find<Owner>()) owner->on_answer(action_id, value);
}

void to_settings(Dialog&, const std::string& action_id, const std::string& value) {
  settings_on_answer(action_id, value);
}

void to_dialog(Dialog& dialog, const std::string& action_id, const std::string& value) {
  dialog.on_answer(action_id, value);
}

// Which component each action id's answer belongs to; the reactions live with their owners.
struct Route {
  std::string_view action_id;
  Answer answer;
};
constexpr Route routes[] = {
    {"url", to_dialog},
    {"deleteAll", to_settings},
    {"importNotes", to_settings},
    {"changeDeletePIN", to_settings},
    {"want_to_download_map_update", to<PackUpdater>},
    {"url_password_updating", to<PackUpdater>},
    {"url_password_1", to<PackDownloadScreen>},
    {"notes-clear-button", to<NotesEditor>},
};

}  // namespace

void run_dialog_action(Dialog& dialog, const std::string& action_id, const std::string& value) {
  log_line("Dialog answer \"" + action_id + "\": " + loggable_value(dialog, value));
  for (const Route& r : routes)
    if (r.action_id == action_id) return r.answer(dialog, action_id, value);
}
