#pragma once
#include "../core/world.h"

// The map download screen. Until it is built it only tells the user and closes again.
class init_mapDownloader : public Component {
 public:
  void create() override;
  void timer(int n) override;
  void draw() override;
  int can_download = 1;
};
