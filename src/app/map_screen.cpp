/*
 * Creates the components of an open map, takes them down again, and carries pictures whose loading
 * began early from prepare to open. Calling prepare first is optional: without it, or for another
 * row, the view gets a null pointer instead of pictures. close also resets the map's shared state
 * in App and destroys its caller last.
 */
#include "map_screen.h"

#include "../annotations/do_not_call_panel.h"
#include "../annotations/notes_button.h"
#include "../annotations/notes_editor.h"
#include "../annotations/painting.h"
#include "../core/app.h"
#include "../core/catalogue.h"
#include "../library/library_grid.h"
#include "../viewer/map_back_button.h"
#include "../viewer/map_images.h"
#include "../viewer/map_title_bar.h"
#include "../viewer/map_view.h"
#include "../viewer/screen_capture.h"

// Defined here because the header only declares MapImages, and unique_ptr needs the whole type to
// delete it.
MapScreen::MapScreen() = default;
MapScreen::~MapScreen() = default;

void MapScreen::prepare(int row) {
  opening_row_ = row;
  opening_images_ = start_map_images(row);
}

// Pictures started for another row are dropped. The row is cleared and the pointer moved out, so a
// second call returns null.
std::unique_ptr<MapImages> MapScreen::take_images(int row) {
  if (row != opening_row_) opening_images_.reset();
  opening_row_ = -1;
  return std::move(opening_images_);
}

void MapScreen::open(int row) {
  App& a = app();
  // These parts start beyond the right edge, at 1130 on a screen 1080 wide.
  double off = a.screen_w + 50;
  a.world.create<NotesButton>()->x = off;
  a.world.create<Painting>()->x = off;
  a.world.create<MapBackButton>()->x = off;
  if (a.can_show_do_not_call == 1) a.world.create<DoNotCallPanel>()->x = off;
  a.world.create<MapView>(take_images(row));
  auto* bar = a.world.create<MapTitleBar>();
  std::string title = a.catalogue.text(col::title, row);
  bar->map_title = title;
  bar->original_text = short_title(title);
  bar->set_title = 0;
  a.map_open = 1;
}

void MapScreen::close(Component* caller, int capture) {
  App& a = app();
  World& w = a.world;
  if (auto* icon = dynamic_cast<BarIcon*>(caller)) icon->col = bar_icon_blue;

  // A capture already under way is kept, not replaced. Without one requested, the library's boxes
  // can be pressed again at once.
  if (capture == 1) {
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
    // A painting in progress has to outlive the screen until its save timer has run. This must be
    // tested before painting_on is cleared below.
    if (a.painting_on) {
      paint->arm(Painting::save_timer, 1);
      paint->destroy_after_save = 1;
    } else {
      w.destroy(paint);
    }
  }

  w.destroy(w.find<MapTitleBar>());

  a.open_map_image.reset();
  a.left_map_image.reset();
  a.right_map_image.reset();
  a.left_drawing_image.reset();
  a.right_drawing_image.reset();

  a.notes_open = 0;
  a.painting_on = 0;
  a.do_not_call_shown = 0;
  // A transition still under way keeps the library closed to touches; it opens it when it ends.
  if (!w.exists<ScreenCapture>()) a.input_free = 1;

  w.destroy(caller);
}
