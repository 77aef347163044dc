#pragma once
#include "../core/world.h"

// The search bar under the library banner.
class searchBar : public Component {
 public:
  explicit searchBar(double centre_y) { y = centre_y; }
};
