/*
 * Takes the map screen down in order: the slide-away picture or the library's touch flag, the
 * map's components, the keyboard, the editors that still have to save, then the shared image
 * references and mode flags. The caller goes last because it is used until then.
 */
#include "hide_map_screen.h"

#include "../annotations/keyboard_notes_v2.h"
#include "../annotations/map_dnc_button.h"
#include "../annotations/map_notes_button.h"
#include "../annotations/map_paint_button.h"
#include "../core/app.h"
#include "../library/draw_boxes_controller.h"
#include "map_back_button.h"
#include "map_display.h"
#include "map_slider.h"
#include "surface_capture.h"

void hideMapScreen(Component* caller, int capture) {
  App& a = app();
  World& w = a.world;
  if (auto* icon = dynamic_cast<BarIcon*>(caller)) icon->col = iOS_blue;

  if (capture == 1) {
    // A capture already running is left alone, so a second call does not start another slide.
    if (!w.exists<surfaceCapture>()) w.create<surfaceCapture>()->method = "slideRight";
  } else if (auto* lib = w.find<drawBoxes_controller>()) {
    lib->canPressBox = 1;
  }

  w.destroy(w.find<map_backButton>());
  w.destroy(w.find<mapDisplay>());
  w.destroy(w.find<map_notesButton>());
  w.destroy(w.find<map_DNCButton>());

  if (a.keyboard.visible) a.keyboard.hide();
  if (auto* notes_editor = w.find<keyboardNotesV2>())
    notes_editor->arm(keyboardNotesV2::close_timer, 1);
  if (auto* paint = w.find<map_paintButton>()) {
    // Read before `drawing` is cleared below: an active paint tool must outlive this call to save,
    // and then removes itself.
    if (a.drawing) {
      paint->arm(map_paintButton::save_timer, 1);
      paint->destroyAfterSave = 1;
    } else {
      w.destroy(paint);
    }
  }

  w.destroy(w.find<mapSlider>());

  a.map_sprite_in_use.reset();
  a.mapDisplayLeft.reset();
  a.mapDisplayRight.reset();
  a.drawingDisplayLeft.reset();
  a.drawingDisplayRight.reset();

  a.notes = 0;
  a.drawing = 0;
  a.displayingDNC = 0;
  // A transition still under way keeps the library closed to touches; it opens it when it ends.
  if (!w.exists<surfaceCapture>()) a.free_to_move = 1;

  w.destroy(caller);
}
