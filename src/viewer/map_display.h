#pragma once
#include "../core/world.h"

// The full-screen map view.
class mapDisplay : public Component {
 public:
  void create() override;
  void draw() override;
  double image_alpha = 0;
  int can_pinch = 0;
};
