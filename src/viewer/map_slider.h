#pragma once
#include <string>

#include "../core/world.h"

// The map screen's title bar, which is also the page's slide position.
class mapSlider : public Component {
 public:
  void create() override;
  void destroyed() override;
  double X = 0;
  double bg_a = 0;
  int hold = 0;
  std::string myTitle, original_text;
  int set_title = 0;
  std::string dateMapUsedLast;
};
