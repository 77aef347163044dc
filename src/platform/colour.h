#pragma once
#include <cstdint>

// A colour is one integer, red + 256 * (green + 256 * blue), the form the store keeps.
using Colour = int;

constexpr Colour make_colour(int r, int g, int b) { return r + 256 * (g + 256 * b); }
constexpr int colour_red(Colour c) { return c & 0xff; }
constexpr int colour_green(Colour c) { return (c >> 8) & 0xff; }
constexpr int colour_blue(Colour c) { return (c >> 16) & 0xff; }

constexpr Colour c_white = make_colour(255, 255, 255);
constexpr Colour c_black = make_colour(0, 0, 0);
constexpr Colour c_grey = make_colour(128, 128, 128);
constexpr Colour c_ltgrey = make_colour(192, 192, 192);

// A pixel read back from a surface or the screen.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};
