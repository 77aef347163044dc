#include "notification_action.h"

#include <string_view>

#include "../annotations/keyboard_notes_v2.h"
#include "../core/app.h"
#include "../online/ini_map_updater.h"
#include "../online/init_map_downloader.h"
#include "../settings/settings_sidebar.h"
#include "notification.h"

namespace {

// The typed text of an input dialog is a password: the log only learns whether one was given.
std::string loggable_value(const notification& dialog, const std::string& value) {
  if (dialog.style == "input") return value.empty() ? "(empty)" : "(text given)";
  return value.empty() ? "(empty)" : value;
}

using Answer = void (*)(notification& dialog, const std::string& actionID,
                        const std::string& value);

// Hands the answer to the living component of kind Owner, if there is one.
template <class Owner>
void to(notification&, const std::string& actionID, const std::string& value) {
  if (auto* owner = app().world.find<Owner>()) owner->on_answer(actionID, value);
}

void to_settings(notification&, const std::string& actionID, const std::string& value) {
  settings_on_answer(actionID, value);
}

void to_dialog(notification& dialog, const std::string& actionID, const std::string& value) {
  dialog.on_answer(actionID, value);
}

// Which component each action id's answer belongs to; the reactions live with their owners.
struct Route {
  std::string_view actionID;
  Answer answer;
};
constexpr Route routes[] = {
    {"url", to_dialog},
    {"deleteAll", to_settings},
    {"importNotes", to_settings},
    {"changeDeletePIN", to_settings},
    {"want_to_download_map_update", to<ini_mapUpdater>},
    {"url_password_updating", to<ini_mapUpdater>},
    {"url_password_1", to<init_mapDownloader>},
    {"notes-clear-button", to<keyboardNotesV2>},
};

}  // namespace

void notification_action(notification& dialog, const std::string& actionID,
                         const std::string& value) {
  DM("Dialog answer \"" + actionID + "\": " + loggable_value(dialog, value));
  for (const Route& r : routes)
    if (r.actionID == actionID) return r.answer(dialog, actionID, value);
}
