/*
 * Adapts the general keyboard text field for the map downloader: input is guarded while a
 * notificationInputText exists, and its two timers end typing or rebuild the surface.
 */
#include "map_downloader_text_box.h"

#include "../core/app.h"
#include "../dialogs/notification_input_text.h"
#include "init_map_downloader.h"

mapDownloader_textBox::mapDownloader_textBox(double x_, double y_, double width, double height,
                                             std::string text)
    : KeyboardTextField(x_, y_, width, height, std::move(text)) {
  layout_name = "link";
  CursorFlash = 0;
  font_family = 1;
  clear_restarts_blink = true;
}

void mapDownloader_textBox::timer(int n) {
  switch (n) {
    case leave_timer:
      Active = 0;
      if (app().keyboard.visible) app().keyboard.hide();
      break;
    // The old surface is dropped first, so that ensure_surface has to make a new one.
    case resurface_timer:
      surface_.reset();
      ensure_surface();
      break;
    default: KeyboardTextField::timer(n); break;
  }
}

bool mapDownloader_textBox::guarded() const { return app().world.exists<notificationInputText>(); }

// Running means that a downloader exists and its can_download is 0; clear_works refuses to empty
// the field for that time.
bool mapDownloader_textBox::attempt_under_way() const {
  auto* d = app().world.find<init_mapDownloader>();
  return d && d->can_download == 0;
}

bool mapDownloader_textBox::clear_works() const { return !Text.empty() && !attempt_under_way(); }
