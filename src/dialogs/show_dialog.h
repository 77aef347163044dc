#pragma once
#include <string>

class Dialog;

// Raises a dialog. Every argument may be left off from the right; a bare request shows a message
// titled "error" with the text "[undefined]". An input dialog always shows "Cancel" and "Ok".
Dialog* show_dialog(const std::string& style = "message", const std::string& title = "error",
                    const std::string& text = "[undefined]", const std::string& link = "",
                    const std::string& action_id = "", const std::string& prefill = "",
                    const std::string& red_text = "none", const std::string& left_label = "Cancel",
                    const std::string& right_label = "Ok");
