#pragma once
#include <string>

// The web service's pages that more than one screen opens (start-up sets them from the service's
// base address).
struct WebAddresses {
  std::string help_url;
};
