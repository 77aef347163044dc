#pragma once
#include "../core/world.h"

// The notes editor of a map. Until it is built it only holds the button state that its dialogs
// ("Clear Notes", "Copied") answer into; its timer 5 empties the notes.
class keyboardNotesV2 : public Component {
 public:
  int left_selected = 0;
  int middle_selected = 0;
  int right_selected = 0;
  int can_click = 1;
};
