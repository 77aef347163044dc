#pragma once
#include "../core/world.h"

// The back icon in the map title bar.
class map_backButton : public Component {
 public:
  int can = 1;
};
