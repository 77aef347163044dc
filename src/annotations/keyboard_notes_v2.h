#pragma once
#include "../core/world.h"

// The notes editor of the map screen. Closing the map screen arms timer 4, which saves the notes
// and removes the editor.
class keyboardNotesV2 : public Component {
 public:
  void timer(int n) override;
};
