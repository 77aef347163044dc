#include "text_units.h"

#include <utf8proc.h>

#include <algorithm>

namespace text_units {

std::vector<std::size_t> boundaries(const std::string& text) {
  std::vector<std::size_t> out{0};
  const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t len = static_cast<utf8proc_ssize_t>(text.size());
  utf8proc_ssize_t i = 0;
  utf8proc_int32_t prev = -1, state = 0;
  while (i < len) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(s + i, len - i, &cp);
    if (n <= 0) {  // invalid byte: a unit of its own
      n = 1;
      cp = -1;
    }
    if (prev != -1 && cp != -1 && i > 0 && utf8proc_grapheme_break_stateful(prev, cp, &state))
      out.push_back(static_cast<std::size_t>(i));
    else if (i > 0 && (prev == -1 || cp == -1))
      out.push_back(static_cast<std::size_t>(i));
    prev = cp;
    i += n;
  }
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::size_t count(const std::string& text) { return boundaries(text).size() - 1; }

std::size_t byte_offset(const std::string& text, std::size_t p) {
  auto b = boundaries(text);
  return b[std::min(p, b.size() - 1)];
}

std::size_t prev_boundary(const std::string& text, std::size_t byte) {
  auto b = boundaries(text);
  std::size_t best = 0;
  for (auto x : b)
    if (x < byte) best = x;
  return best;
}

std::string substr(const std::string& text, std::size_t from, std::size_t to) {
  auto b = boundaries(text);
  std::size_t n = b.size() - 1;
  from = std::min(from, n);
  to = std::clamp(to, from, n);
  return text.substr(b[from], b[to] - b[from]);
}

std::string lower(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    if (*p < 0x80) {  // ASCII needs no table
      s += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
      ++p;
      --left;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t used = utf8proc_iterate(p, left, &cp);
    if (used <= 0) {  // a stray byte stays as it is
      s += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    s.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    p += used;
    left -= used;
  }
  return s;
}

std::string last_unit(const std::string& text) {
  auto b = boundaries(text);
  if (b.size() < 2) return "";
  return text.substr(b[b.size() - 2]);
}

bool is_emoji(const std::string& unit) {
  const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(unit.data());
  utf8proc_ssize_t len = static_cast<utf8proc_ssize_t>(unit.size());
  utf8proc_int32_t first = -1;
  utf8proc_ssize_t n = utf8proc_iterate(s, len, &first);
  if (n <= 0) return false;
  int cls = utf8proc_get_property(first)->boundclass;
  bool pictograph = cls == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
  if (first >= 0x1F000 && (pictograph || cls == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR))
    return true;
  return pictograph && unit.find("\xEF\xB8\x8F") != std::string::npos;
}

}  // namespace text_units
