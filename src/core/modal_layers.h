#pragma once

// Whether a layer that takes every touch is up: a component whose `modal_layer()` is true (the
// dialog, the PIN screen, the open settings panel), or one that takes the touch where finger 0 is
// (`takes_touch_at`) while it is down, pressed or released. Every component below such a layer
// asks this one question before it handles a touch.
bool modal_layer_up();
