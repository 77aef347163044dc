#pragma once
#include "world.h"

// A light grey strip across the top of the desktop window, standing in for a phone's status bar.
class DesktopStatusBar : public Component {
 public:
  void create() override;
  void draw() override;
};
