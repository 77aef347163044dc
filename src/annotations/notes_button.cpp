/*
 * Drives the notes editor from its title-bar icon. `can` and the shared `notes_open` must agree
 * before a press opens it; the editor's fade steps later move `can` to 0 and back to 1.
 */
#include "notes_button.h"

#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../text/text_state.h"
#include "../viewer/map_view.h"
#include "../viewer/viewer_state.h"
#include "map_panels.h"
#include "notes_editor.h"

void NotesButton::update() {
  follow_bar();
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (!p.pressed || modal_layer_up()) return;
  if (!touched(p.x, p.y)) return;
  if (can == 1 && a.state<ViewerState>().notes_open == 0) {
    open_notes();
  } else if (can == 0) {
    // `can` stays 0 during the fade-out, so another press only re-arms the fade timer and the
    // alpha carries on from its current value.
    if (auto* editor = a.world.find<NotesEditor>()) editor->close_with_fade();
  }
}

void NotesButton::open_notes() {
  App& a = app();
  end_painting_for_panel();
  hide_dnc_for_panel();
  can = -1;
  col = bar_icon_blue;
  a.input_gate.free = 0;
  if (auto* map = a.world.find<MapView>()) map->can_pinch = 0;
  a.state<ViewerState>().notes_open = 1;
  // Leftover input is dropped first; the editor refills the keyboard buffer when editing starts.
  a.input.typed.clear();
  a.keyboard.text.clear();
  a.state<TextState>().last_keyboard_text.clear();
  a.world.create<NotesEditor>();
}

void NotesButton::destroyed() { app().keyboard.text.clear(); }
