#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// What the app keeps of the user's data beside the store and the maps, as it names them: copies
// of damaged stores, the updater's backups of drawings, notes and catalogue, and what an update
// that stopped left in "Update" and beside it. Written into a data folder, for a test that
// everything of it goes.
inline const std::vector<std::string>& kept_copies() {
  static const std::vector<std::string> paths = {
      "game-data.ini.20260101-120000.bak",
      "game-data.ini.20260101-120000-2.bak",
      "Backups/maps-20260101-120000/notes.txt",
      "Backups/maps-20260101-120000/Drawings/0.png",
      "Backups/maps-20260101-120000/catalogue.txt",
      "Update/backup.partial/notes.txt",
      "data.zip.part",
  };
  return paths;
}

inline void write_kept_copies(const std::string& data_dir) {
  for (const std::string& p : kept_copies()) {
    std::filesystem::path full = std::filesystem::path(data_dir) / p;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << "Dog at number 12";
  }
}

// The kept copies still in the data folder, and "Backups" itself when it is there.
inline std::vector<std::string> kept_copies_left(const std::string& data_dir) {
  std::vector<std::string> left;
  for (const std::string& p : kept_copies())
    if (std::filesystem::exists(std::filesystem::path(data_dir) / p)) left.push_back(p);
  if (std::filesystem::exists(std::filesystem::path(data_dir) / "Backups"))
    left.push_back("Backups");
  return left;
}
