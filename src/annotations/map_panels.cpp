/*
 * Closes an open panel by arming a timer on its object, which does the closing work itself, while
 * the shared flags in `App` change at once.
 */
#include "map_panels.h"

#include "../core/app.h"
#include "keyboard_notes_v2.h"
#include "map_dnc_button.h"
#include "map_notes_button.h"
#include "map_paint_button.h"

void end_painting_for_panel() {
  App& a = app();
  if (!a.drawing) return;
  // Cleared before the timer fires, so a second call returns early and does not arm it again.
  a.drawing = 0;
  if (auto* paint = a.world.find<map_paintButton>())
    paint->arm(map_paintButton::end_for_panel_timer, 1);
}

void close_notes_for_panel() {
  App& a = app();
  if (a.notes != 1) return;
  a.notes = 0;
  if (auto* editor = a.world.find<keyboardNotesV2>()) editor->arm(keyboardNotesV2::close_timer, 1);
  if (auto* icon = a.world.find<map_notesButton>()) {
    icon->col = c_grey;
    icon->can = 1;
  }
}

void hide_dnc_for_panel() {
  App& a = app();
  auto* dnc = a.world.find<map_DNCButton>();
  if (!dnc || !dnc->pressed) return;
  dnc->arm(map_DNCButton::hide_timer, 1);
  a.displayingDNC = 0;
}
