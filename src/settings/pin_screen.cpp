#include "pin_screen.h"

#include "../core/app.h"

void create_PIN(const std::string& action) {
  // The lock screen itself is not part of this build yet: the request is only recorded.
  DM("PIN screen requested: " + action);
}

bool pin_screen_exists() { return app().world.exists<pinScreen>(); }
