#pragma once
#include <string>

// What the app records about itself and its map pack in the store.
struct StoredFacts {
  // The app's version: the build's, until the store's is read.
  std::string version_text = "3.4.8";
  int maps_downloaded = 0;
  std::string maps_downloaded_path;
  int last_map_number = -1;
  std::string last_map_used_name;
  int launch_count = 0;
  double pack_edition = 0;
  int used_descriptor = 0;
  std::string descriptor_url;
  std::string rate_url;
};
