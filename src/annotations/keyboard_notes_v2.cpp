#include "keyboard_notes_v2.h"

#include "../core/app.h"

void keyboardNotesV2::timer(int n) {
  // Saving the text into the catalogue comes with the editor itself.
  if (n == 4) app().world.destroy(this);
}
