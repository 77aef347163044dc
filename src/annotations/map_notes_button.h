#pragma once
#include "../core/world.h"

// The notes icon in the map title bar.
class map_notesButton : public Component {};
