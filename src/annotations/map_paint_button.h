#pragma once
#include "../core/world.h"

// The paint icon in the map title bar.
class map_paintButton : public Component {};
