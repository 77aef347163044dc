/*
 * Holds the user's choices as plain data without logic: each initialiser is the value in force
 * until something assigns another, and the on/off choices are ints that start as 0 or 1.
 */
#pragma once
#include <string>

#include "../platform/colour.h"
#include "../platform/table.h"

// The user's choices the store keeps.
struct StoredSettings {
  int box_number_width = 8;
  int show_last_opened_date = 1;
  int save_map_drawings = 1;
  int gradient_view = 0;
  // Both gradient colours start equal, so a gradient drawn between them shows one flat colour
  // until either is changed.
  Colour gradient_colour_1 = make_colour(15, 196, 40);
  Colour gradient_colour_2 = make_colour(15, 196, 40);
  double gradient_x1 = 0, gradient_y1 = 0, gradient_x2 = 0, gradient_y2 = 0;
  Colour theme_colour = make_colour(15, 196, 40);
  Colour theme_colour_light = make_colour(146, 248, 164);
  Colour last_brush_colour = make_colour(15, 196, 40);
  int rainbow_brush = 0;
  int can_show_do_not_call = 0;
  int pin_required = 0;
  int pin_is_set = 0;
  KeyValueMap pin_record = {{"PIN", std::string()}};
};
