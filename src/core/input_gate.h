#pragma once

// Whether the screens take touches: cleared while a transition, a sheet, a dialog or a screen on
// top takes them all.
struct InputGate {
  int free = 1;
};
