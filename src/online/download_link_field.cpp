/*
 * Adapts the general keyboard text field to link entry: two timers of its own, input guarded while
 * a DialogField exists, and clearing tied to the state of the download screen. Other timer numbers
 * go on to the base class.
 */
#include "download_link_field.h"

#include "../core/app.h"
#include "../dialogs/dialog_field.h"
#include "pack_download_screen.h"

DownloadLinkField::DownloadLinkField(double x_, double y_, double width_, double height_,
                                     std::string text_)
    : KeyboardTextField(x_, y_, width_, height_, std::move(text_)) {
  layout_name = "link";
  caret_shown = 0;
  font_family = 1;
  clear_restarts_blink = true;
}

void DownloadLinkField::timer(int n) {
  switch (n) {
    case leave_timer:
      active = 0;
      if (app().keyboard.visible) app().keyboard.hide();
      break;
    case resurface_timer:
      surface_.reset();
      ensure_surface();
      break;
    default: KeyboardTextField::timer(n); break;
  }
}

bool DownloadLinkField::guarded() const { return app().world.exists<DialogField>(); }

// An attempt counts as running while the screen's can_download is 0; without a download screen the
// answer is false, so clear_works then depends on the text alone.
bool DownloadLinkField::attempt_under_way() const {
  auto* d = app().world.find<PackDownloadScreen>();
  return d && d->can_download == 0;
}

bool DownloadLinkField::clear_works() const { return !text.empty() && !attempt_under_way(); }
