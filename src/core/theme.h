#pragma once
#include "../platform/colour.h"

// Colours shared by the screens' banners (the library's and the map title bar), with the width of
// the rule under them, and the accent of links, pressed icons and active controls.
namespace theme {
constexpr Colour banner_gray = make_colour(243, 243, 243);
constexpr Colour banner_rule = make_colour(201, 201, 201);
constexpr Colour banner_text = make_colour(108, 108, 108);
constexpr int banner_rule_width = 2;
constexpr Colour accent = make_colour(21, 126, 251);
constexpr Colour accent_pressed = make_colour(142, 206, 253);
}  // namespace theme
