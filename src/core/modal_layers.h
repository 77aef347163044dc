#pragma once

// Whether a layer that takes every touch is up: a component whose `modal_layer()` is true (the
// dialog, the PIN screen, the open settings panel). Every component below such a layer asks this
// one question before it handles a touch.
bool modal_layer_up();
