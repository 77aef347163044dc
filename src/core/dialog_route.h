#pragma once
#include <string>
#include <string_view>

// Where the dialogs with one action id report to the component that raised them, for a dialog
// that names none of the components that raise dialogs. The app layer lists a route for each
// action id its subsystems raise; a dialog whose id has none reports to no one.
struct DialogRoute {
  using Answer = void (*)(const std::string& action_id, const std::string& value);
  using Dismissal = void (*)();

  std::string_view action_id;
  // Hears the answer: "1" from a question's right button, the typed text from an input dialog's
  // "Ok", "" from its "Cancel" and from the left button of a question that `left_answers`.
  Answer answer = nullptr;
  // What closing a message, or a question whose left button gives no answer, tells the owner.
  Dismissal dismissed = nullptr;
  // The question's left button answers "" rather than only closing it.
  bool left_answers = false;
  // The question closes unanswered once a PIN screen is up.
  bool yields_to_pin_screen = false;
};
