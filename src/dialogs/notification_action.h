#pragma once
#include <string>

class notification;

// The dialog's answer: hands the action id and the value of the pressed button to the component
// that asked. Runs in the answering dialog's context, whose link the action "url" opens. An id
// that is not listed does nothing.
void notification_action(notification& dialog, const std::string& actionID,
                         const std::string& value);
