#pragma once

// How much the desktop window is shrunk from (or grown over) the app's logical screen size. The
// app always draws at its logical size; only the window that shows it is scaled.
//
// `requested` (the --window-scale option) wins when it is above 0. Otherwise a logical size that
// fits the room the display offers (its usable area less the window's frame) is shown 1:1; a
// larger one is shrunk by the largest multiple of 0.05 that fits, and never below 0.1. A display
// whose size is unknown (a room of 0) counts as large enough.
double window_scale(int room_w, int room_h, int logical_w, int logical_h, double requested);

// The smallest and largest scale the window takes, also when asked for more.
constexpr double min_window_scale = 0.1, max_window_scale = 4;
