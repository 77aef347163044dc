/*
 * Builds the three service addresses once, from the base address known at construction.
 */
#include "online_addresses.h"

#include "../core/start_up.h"

OnlineAddresses::OnlineAddresses() {
  std::string base = service_base_address();
  link_validation_url = base + "/0/assets/validateURL.php?";
  shortcuts_url = base + "/0/assets/shortcuts.json";
  app_info_url = base + "/0/assets/trInfoV3.json";
}
