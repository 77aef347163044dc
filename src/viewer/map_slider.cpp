#include "map_slider.h"

#include "../core/app.h"

void mapSlider::create() { depth = depth::map_bar; }

void mapSlider::destroyed() { app().map_out = 0; }
