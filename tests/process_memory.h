#pragma once
#include <sys/types.h>

#include <fstream>
#include <string>

// A memory figure in kB ("VmRSS:", "VmHWM:") from a /proc status file; 0 where the system has
// no such file.
inline long status_file_kb(const std::string& status_file, const std::string& field) {
  std::ifstream status(status_file);
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == field) {
      status >> value;
      return value;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// The figure of this process.
inline long status_kb(const std::string& field) {
  return status_file_kb("/proc/self/status", field);
}

// The figure of another process.
inline long status_kb(pid_t pid, const std::string& field) {
  return status_file_kb("/proc/" + std::to_string(pid) + "/status", field);
}
