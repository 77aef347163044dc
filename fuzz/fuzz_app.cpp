/*
 * Holds one app harness for the whole process, with helpers that empty its data folder and read
 * files.
 */
#include "fuzz_app.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

AppHarness& fuzz_app() {
  static AppHarness harness;
  return harness;
}

void clear_data_folder() {
  std::error_code ec;
  // A folder that cannot be opened gives no entries, and a failed removal is passed over.
  for (const auto& entry : fs::directory_iterator(fuzz_app().data_dir(), ec))
    fs::remove_all(entry.path(), ec);
}

std::string file_bytes(const std::string& fs_path) {
  std::ifstream in(fs_path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
