#include "desktop_status_bar.h"

#include "app.h"

// Above everything, as a phone's own status bar is.
void DesktopStatusBar::create() { depth = -3000; }

void DesktopStatusBar::draw() {
  App& a = app();
  a.r().fill_rect(0, 0, a.screen.w, 20, make_colour(192, 192, 192), 1);
}
