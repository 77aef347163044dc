/*
 * Sends the map's panels away when another opens. Each function clears a shared viewer flag at
 * once and leaves the closing itself to a one-frame timer on the panel.
 */
#include "map_panels.h"

#include "../core/app.h"
#include "../viewer/viewer_state.h"
#include "do_not_call_panel.h"
#include "notes_button.h"
#include "notes_editor.h"
#include "painting.h"

void end_painting_for_panel() {
  App& a = app();
  if (!a.state<ViewerState>().painting_on) return;
  a.state<ViewerState>().painting_on = 0;
  if (auto* paint = a.world.find<Painting>()) paint->arm(Painting::end_for_panel_timer, 1);
}

void close_notes_for_panel() {
  App& a = app();
  if (a.state<ViewerState>().notes_open != 1) return;
  a.state<ViewerState>().notes_open = 0;
  if (auto* editor = a.world.find<NotesEditor>()) editor->arm(NotesEditor::close_timer, 1);
  // The close timer destroys the editor without the fade's last step, which would otherwise reset
  // the icon.
  if (auto* icon = a.world.find<NotesButton>()) {
    icon->col = c_grey;
    icon->can = 1;
  }
}

void hide_dnc_for_panel() {
  App& a = app();
  auto* dnc = a.world.find<DoNotCallPanel>();
  if (!dnc || !dnc->pressed) return;
  dnc->arm(DoNotCallPanel::hide_timer, 1);
  a.state<ViewerState>().do_not_call_shown = 0;
}
