#pragma once
#include <string>

#include "../core/world.h"

// The map pack updater. Until it is built it only holds what the dialog answers reach: the
// pack's password and whether it was given, and its timers 1 (fade out and end), 2 (password
// check before the update) and 5 (start of the update).
class ini_mapUpdater : public Component {
 public:
  void timer(int n) override;
  std::string map_password_text;
  int received_correct_password = 0;
};
