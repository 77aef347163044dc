#include "settings_sidebar.h"

#include "../core/app.h"

bool settings_hidden() {
  auto* s = app().world.find<settingsSidebar>();
  return !s || s->settState == "Hidden";
}
