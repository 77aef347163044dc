#pragma once
#include <string>

// The in-memory log, and how many of its oldest lines were dropped to keep it within its bound.
struct AppLog {
  std::string text;
  long lines_dropped = 0;
};
