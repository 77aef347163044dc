#pragma once
#include <string>
#include <vector>

// File and folder operations on app paths. App paths use "\" as separator; it is mapped to the
// platform's separator here, where the path reaches the file system.
namespace files {
std::string to_fs(const std::string& app_path);
bool exists(const std::string& app_path);
bool is_dir(const std::string& app_path);
bool make_dirs(const std::string& app_path);
bool remove_all(const std::string& app_path);
bool remove_file(const std::string& app_path);
bool rename(const std::string& from, const std::string& to);
// Names (not paths) of the regular files directly inside a folder, sorted ascending.
std::vector<std::string> list(const std::string& app_folder);
bool read_text(const std::string& app_path, std::string& out);
// Writes a new file, syncs it and renames it over the old one, so that readers see the old or the
// new content, never a part.
bool write_atomic(const std::string& app_path, const std::string& data);
}  // namespace files
