#include "keyboard_notes_v2.h"

#include "../core/app.h"

void keyboardNotesV2::timer(int n) {
  // Saving the text into the catalogue comes with the editor itself.
  if (n == close_timer) app().world.destroy(this);
}

void keyboardNotesV2::on_answer(const std::string&, const std::string& value) {
  left_selected = 0;
  if (value.empty())
    can_click = 1;
  else
    arm(clear_timer, 1);
}
