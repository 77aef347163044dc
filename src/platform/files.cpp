// File and folder operations on std::filesystem and POSIX (for the synced, atomic write).
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace files {

std::string to_fs(const std::string& app_path) {
  std::string p = app_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool exists(const std::string& app_path) {
  std::error_code ec;
  return !app_path.empty() && fs::exists(to_fs(app_path), ec);
}

bool is_dir(const std::string& app_path) {
  std::error_code ec;
  return fs::is_directory(to_fs(app_path), ec);
}

bool make_dirs(const std::string& app_path) {
  std::error_code ec;
  fs::create_directories(to_fs(app_path), ec);
  return !ec;
}

bool remove_all(const std::string& app_path) {
  std::error_code ec;
  fs::remove_all(to_fs(app_path), ec);
  return !ec;
}

bool remove_file(const std::string& app_path) {
  std::error_code ec;
  return fs::remove(to_fs(app_path), ec);
}

bool rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(to_fs(from), to_fs(to), ec);
  return !ec;
}

std::vector<std::string> list(const std::string& app_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(to_fs(app_folder), ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool read_text(const std::string& app_path, std::string& out) {
  std::ifstream in(to_fs(app_path), std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool write_atomic(const std::string& app_path, const std::string& data) {
  std::string path = to_fs(app_path);
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace files
