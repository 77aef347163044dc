/*
 * Draws the map sprite in use centred on white, or nothing while there is none.
 */
#include "map_display.h"

#include "../core/app.h"

void mapDisplay::create() {
  depth = depth::map_view;
  x = app().screen_w / 2.0;
  y = app().screen_h / 2.0;
}

void mapDisplay::draw() {
  App& a = app();
  if (!a.map_sprite_in_use) return;
  const Image& img = *a.map_sprite_in_use;
  // The smaller ratio shows the whole image: 2000 by 1000 on a 1000 by 1000 screen gives 0.5.
  double s = std::min(a.screen_w / static_cast<double>(img.width()),
                      a.screen_h / static_cast<double>(img.height()));
  a.r().fill_rect(0, 0, a.screen_w, a.screen_h, c_white, 1);
  a.r().draw_image(img, x, y, s, s, 0, c_white, 1);
}
