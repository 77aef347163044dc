#pragma once
#include <string>

class Dialog;
struct DialogRoute;

// The dialog's answer: hands the action id and the value of the pressed button to the component
// that asked, through the route of its action id. Runs in the answering dialog's context, whose
// link the action "url" opens. An id without a route does nothing.
void run_dialog_action(Dialog& dialog, const std::string& action_id, const std::string& value);

// The route of an action id, nullptr when it has none.
const DialogRoute* dialog_route(const std::string& action_id);
