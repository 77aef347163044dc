#pragma once
#include <string>

class Dialog;

// The dialog's answer: hands the action id and the value of the pressed button to the component
// that asked. Runs in the answering dialog's context, whose link the action "url" opens. An id
// that is not listed does nothing.
void run_dialog_action(Dialog& dialog, const std::string& action_id, const std::string& value);
