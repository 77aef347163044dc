#pragma once

// The debug panel's overlay on the library and the map screen.
struct DebugView {
  int overlay = 0;
};
