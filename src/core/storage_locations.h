#pragma once
#include <string>

// Where the app keeps its files ("\" separated app paths).
struct StorageLocations {
  std::string save_location;
  std::string maps_folder;
  std::string drawings_folder;
};
