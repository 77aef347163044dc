/*
 * Turns one press on the icon into closing the map screen, by way of a timer that calls the
 * navigation.
 */
#include "map_back_button.h"

#include <cmath>

#include "../core/app.h"
#include "../core/modal_layers.h"
#include "../dialogs/dialog.h"

void MapBackButton::update() {
  follow_bar();
  if (can != 1 || modal_layer_up()) return;
  const Pointer& p = app().input.finger[0];
  // Painting and notes do not stop it: closing saves both.
  if (p.pressed && touched(p.x, p.y)) {
    // Further presses are ignored while the timer waits, so the close is asked for once.
    can = 0;
    arm(close_timer, 1);
  }
}

void MapBackButton::timer(int n) {
  if (n == close_timer) app().navigation().close_map_screen(this, 1);
}

void MapBackButton::draw() {
  BarIcon::draw();
  if (app().debug_overlay)
    app().r().outline_rect(static_cast<float>(x - width), static_cast<float>(y - 0.75 * height),
                           static_cast<float>(x + width), static_cast<float>(y + 0.75 * height),
                           bar_icon_blue, 1);
}
