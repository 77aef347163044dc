#pragma once
#include "../core/world.h"

// The Do-Not-Call icon in the map title bar.
class map_DNCButton : public Component {};
