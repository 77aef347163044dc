/*
 * Opens or fades out the notes editor when its title-bar icon is pressed and no modal layer is up.
 * `can` and the app-wide `notes` flag decide which, and both change before the editor is created.
 */
#include "map_notes_button.h"

#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../viewer/map_display.h"
#include "keyboard_notes_v2.h"
#include "map_panels.h"

void map_notesButton::update() {
  follow_bar();
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (!p.pressed || modal_layer_up()) return;
  if (!touched(p.x, p.y)) return;
  if (can == 1 && a.notes == 0) {
    open_notes();
  } else if (can == 0) {
    if (auto* editor = a.world.find<keyboardNotesV2>()) editor->close_with_fade();
  }
}

void map_notesButton::open_notes() {
  App& a = app();
  end_painting_for_panel();
  hide_dnc_for_panel();
  // Matches neither branch of update(), so further presses do nothing while it stays -1.
  can = -1;
  col = iOS_blue;
  a.free_to_move = 0;
  if (auto* map = a.world.find<mapDisplay>()) map->can_pinch = 0;
  a.notes = 1;
  a.input.typed.clear();
  a.keyboard.text.clear();
  a.lastKeyboardText.clear();
  a.world.create<keyboardNotesV2>();
}

void map_notesButton::destroyed() { app().keyboard.text.clear(); }
