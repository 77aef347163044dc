#pragma once
#include <string>

#include "../core/world.h"

// The notes editor of the map screen. Until it is built it holds the button state that its
// dialogs ("Clear Notes", "Copied") answer into; "Clear Notes" arms its timer 5, which will empty
// the notes, and closing the map screen arms timer 4, which removes the editor (and will save
// the notes first).
class keyboardNotesV2 : public Component {
 public:
  keyboardNotesV2() { depth = depth::map_panels; }
  void timer(int n) override;
  // Timers: save and close the editor; empty the notes (after "Clear Notes" was confirmed).
  static constexpr int close_timer = 4, clear_timer = 5;
  // The answer to "Clear Notes" ("notes-clear-button").
  void on_answer(const std::string& actionID, const std::string& value);
  int left_selected = 0;
  int middle_selected = 0;
  int right_selected = 0;
  int can_click = 1;
};
