#pragma once
#include <string>

#include "../core/world.h"

// The PIN lock screen.
class pinScreen : public Component {
 public:
  pinScreen() { depth = depth::pin; }
  std::string pin_number;
  int can = 1;
  bool modal_layer() const override { return true; }
};

// Opens the PIN screen in a mode: "Initial-Setup", "Continue" or "Change-PIN".
void create_PIN(const std::string& action);

bool pin_screen_exists();
