#pragma once
#include <fstream>
#include <string>

// A memory figure of this process from /proc/self/status, in kB ("VmRSS:", "VmHWM:"); 0 where
// the system has no such file.
inline long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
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
