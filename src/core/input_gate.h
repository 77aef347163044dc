#pragma once

// Whether touches reach the screens: a dialog, sheet or screen that takes them all clears it while
// it is up.
struct InputGate {
  int free = 1;
};
