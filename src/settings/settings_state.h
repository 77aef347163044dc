#pragma once
#include <string>

#include "../core/stored_facts.h"

struct SettingsState {
  // The settings sheet's last line: the build's version.
  std::string footer = "TERRAVO  " + StoredFacts{}.version_text;
};
