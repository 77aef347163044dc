/*
 * Asks the components first and finger 0 second, so an idle finger ends the question without a
 * position test.
 */
#include "modal_layers.h"

#include "app.h"

bool modal_layer_up() {
  const App& a = app();
  if (a.world.any([](const Component& c) { return c.modal_layer(); })) return true;
  const Pointer& p = a.input.finger[0];
  if (!p.down && !p.pressed && !p.released) return false;
  return a.world.any([&](const Component& c) { return c.takes_touch_at(p.x, p.y); });
}
