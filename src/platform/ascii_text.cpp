/*
 * Lower-cases and trims by fixed byte comparisons, so locale and non-ASCII bytes play no part.
 */
#include "ascii_text.h"

#include <algorithm>

std::string ascii_lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
  });
  return s;
}

std::string trim_space(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  // Empty or all blank; substr would throw on npos.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
