#pragma once
#include "../core/world.h"

// The inbox badge at the right end of the library banner.
class notificationController : public Component {
 public:
  void create() override;
  void timer(int n) override;
  int iconNum = 0;
  int can_press = 1;
};
