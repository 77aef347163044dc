#pragma once
#include <string>

#include "../core/world.h"

class notificationInputText;

// The one modal dialog: a message, a question or an input dialog.
class notification : public Component {
 public:
  std::string style = "message";
  std::string body_title = "error";
  std::string body_text = "[undefined]";
  std::string myURL;
  std::string actionID;
  std::string preFill;
  std::string red_text = "none";
  std::string leftButton_text = "No";
  std::string rightButton_text = "Yes";
  std::string mainButton_text = "Ok";

  // Vertical placement: the body's top while the keyboard is hidden and while it shows, and the
  // input field's offset below the dialog's top (`y` is the dialog's top).
  double keyboardShowingOffsetY = 0, keyboardHiddenOffsetY = 0, textbox_y = 0;
  notificationInputText* textboxID = nullptr;
};
