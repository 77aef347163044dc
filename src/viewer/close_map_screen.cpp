/*
 * Takes the map screen down in one pass: it starts the slide picture or reopens the library,
 * removes the map's components, lets the notes and painting finish by timer, and resets the viewer
 * state.
 */
#include "close_map_screen.h"

#include "../annotations/do_not_call_panel.h"
#include "../annotations/notes_button.h"
#include "../annotations/notes_editor.h"
#include "../annotations/painting.h"
#include "../core/app.h"
#include "../library/library_grid.h"
#include "map_back_button.h"
#include "map_title_bar.h"
#include "map_view.h"
#include "screen_capture.h"
#include "viewer_state.h"

void close_map_screen(Component* caller, int capture) {
  App& a = app();
  World& w = a.world;
  if (auto* icon = dynamic_cast<BarIcon*>(caller)) icon->col = bar_icon_blue;

  if (capture == 1) {
    // A transition already running is kept rather than doubled.
    if (!w.exists<ScreenCapture>()) w.create<ScreenCapture>()->method = "slideRight";
  } else if (auto* lib = w.find<LibraryGrid>()) {
    lib->can_press_box = 1;
  }

  w.destroy(w.find<MapBackButton>());
  w.destroy(w.find<MapView>());
  w.destroy(w.find<NotesButton>());
  w.destroy(w.find<DoNotCallPanel>());

  if (a.keyboard.visible) a.keyboard.hide();
  if (auto* notes_editor = w.find<NotesEditor>()) notes_editor->arm(NotesEditor::close_timer, 1);
  if (auto* paint = w.find<Painting>()) {
    // An active painting is left alive for its save timer and told to destroy itself afterwards.
    // This test must come before painting_on is cleared below.
    if (a.state<ViewerState>().painting_on) {
      paint->arm(Painting::save_timer, 1);
      paint->destroy_after_save = 1;
    } else {
      w.destroy(paint);
    }
  }

  w.destroy(w.find<MapTitleBar>());

  a.state<ViewerState>().notes_open = 0;
  a.state<ViewerState>().painting_on = 0;
  a.state<ViewerState>().do_not_call_shown = 0;
  // A transition still under way keeps the library closed to touches; it opens it when it ends.
  if (!w.exists<ScreenCapture>()) a.input_gate.free = 1;

  w.destroy(caller);
}
