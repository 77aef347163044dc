/*
 * Computed afresh from the world's components on each call; nothing is cached here.
 */
#include "modal_layers.h"

#include "app.h"

bool modal_layer_up() {
  return app().world.any([](const Component& c) { return c.modal_layer(); });
}
