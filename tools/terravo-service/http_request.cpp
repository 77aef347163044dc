/*
 * Splits a request target at its first question mark and percent-decodes the path, leaving the
 * query encoded.
 */
#include "http_request.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

void split_target(std::string_view target, std::string& path, std::string& query) {
  std::size_t mark = target.find('?');
  // Decoding after the split keeps an encoded question mark in the path: "/a%3Fb?x" gives path
  // "/a?b" and query "x".
  path = percent_decode(target.substr(0, mark));
  query = mark == std::string_view::npos ? "" : std::string(target.substr(mark + 1));
}
