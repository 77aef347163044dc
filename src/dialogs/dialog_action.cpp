#include "dialog_action.h"

#include "../core/app.h"
#include "../core/dialog_route.h"
#include "dialog.h"

namespace {

// The typed text of an input dialog is a password: the log only learns whether one was given.
std::string loggable_value(const Dialog& dialog, const std::string& value) {
  if (dialog.style == "input") return value.empty() ? "(empty)" : "(text given)";
  return value.empty() ? "(empty)" : value;
}

}  // namespace

const DialogRoute* dialog_route(const std::string& action_id) {
  for (const DialogRoute& r : app().subsystems().dialog_routes())
    if (r.action_id == action_id) return &r;
  return nullptr;
}

void run_dialog_action(Dialog& dialog, const std::string& action_id, const std::string& value) {
  log_line("Dialog answer \"" + action_id + "\": " + loggable_value(dialog, value));
  if (action_id == "url") return dialog.on_answer(action_id, value);
  if (const DialogRoute* r = dialog_route(action_id); r && r->answer) r->answer(action_id, value);
}
