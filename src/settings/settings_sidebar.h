#pragma once
#include <string>

#include "../core/world.h"

// The sliding settings panel. Its state is "Hidden" while it is away.
class settingsSidebar : public Component {
 public:
  settingsSidebar() { depth = depth::settings; }
  std::string settState = "Hidden";
  bool modal_layer() const override { return settState != "Hidden"; }
};

// The answers to the questions the settings ask: "deleteAll", "importNotes", "changeDeletePIN".
void settings_on_answer(const std::string& actionID, const std::string& value);

// No settings panel, or one that is not out.
bool settings_hidden();
