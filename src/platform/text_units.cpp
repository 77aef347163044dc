#include "text_units.h"

#include <utf8proc.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace text_units {

namespace {

// Appends the unit boundaries after `from` up to `to` (a boundary itself) to `out`; `from` must
// be a boundary at which no earlier text changes where the next units break.
void scan_boundaries(const std::string& text, std::size_t from, std::size_t to,
                     std::vector<std::size_t>& out) {
  const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto len = static_cast<utf8proc_ssize_t>(to);
  auto i = static_cast<utf8proc_ssize_t>(from);
  utf8proc_int32_t prev = -1, state = 0;
  while (i < len) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(s + i, len - i, &cp);
    if (n <= 0) {  // invalid byte: a unit of its own, after which breaking starts afresh
      n = 1;
      cp = -1;
      state = 0;
    }
    auto at = static_cast<std::size_t>(i);
    if (prev != -1 && cp != -1 && at > from && utf8proc_grapheme_break_stateful(prev, cp, &state))
      out.push_back(at);
    else if (at > from && (prev == -1 || cp == -1))
      out.push_back(at);
    prev = cp;
    i += n;
  }
  if (out.empty() || out.back() != to) out.push_back(to);
}

// Whether the code point at `at` (ending before `end`) is of the plain kind: no mark, joiner,
// pairing or other rule ties it to its neighbours, so that a break between two plain code points
// does not depend on any text before them.
bool plain_code_point(const std::string& text, std::size_t at, std::size_t end) {
  utf8proc_int32_t cp;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                            static_cast<utf8proc_ssize_t>(end - at), &cp);
  return n > 0 && static_cast<std::size_t>(n) == end - at &&
         utf8proc_get_property(cp)->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
}

std::size_t code_point_start_before(const std::string& text, std::size_t at) {
  std::size_t q = at - 1;
  for (int k = 0; k < 3 && q > 0 && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80; ++k) --q;
  return q;
}

// The nearest offset before `byte` at which a unit surely starts whatever came before: between
// two plain code points. 0 when there is none.
std::size_t restart_point(const std::string& text, std::size_t byte) {
  std::size_t p = byte;
  std::size_t after = std::string::npos;  // end of the code point that starts at p
  while (p > 0) {
    std::size_t q = code_point_start_before(text, p);
    if (after != std::string::npos && plain_code_point(text, p, after) &&
        plain_code_point(text, q, p))
      return p;
    after = p;
    p = q;
  }
  return 0;
}

}  // namespace

std::vector<std::size_t> boundaries(const std::string& text) {
  std::vector<std::size_t> out{0};
  scan_boundaries(text, 0, text.size(), out);
  return out;
}

std::size_t count(const std::string& text) { return boundaries(text).size() - 1; }

std::size_t byte_offset(const std::string& text, std::size_t p) {
  auto b = boundaries(text);
  return b[std::min(p, b.size() - 1)];
}

std::size_t prev_boundary(const std::string& text, std::size_t byte) {
  byte = std::min(byte, text.size());
  if (byte == 0) return 0;
  // Only the text from the nearest safe restart is scanned, so that stepping back through a text
  // unit by unit costs its length, not its length squared.
  std::size_t from = restart_point(text, byte);
  std::vector<std::size_t> b{from};
  scan_boundaries(text, from, text.size(), b);
  std::size_t best = from;
  for (auto x : b) {
    if (x >= byte) break;
    best = x;
  }
  return best;
}

std::size_t fitting_prefix(const std::string& text, const std::vector<std::size_t>& bounds,
                           double limit, const std::function<double(std::string_view)>& width) {
  std::size_t units = bounds.empty() ? 0 : bounds.size() - 1;
  auto fits = [&](std::size_t k) {
    return width(std::string_view(text.data(), bounds[k])) <= limit;
  };
  if (units == 0 || !fits(1)) return 0;
  // Gallop to a prefix that does not fit, then halve the gap: the cost follows the length that
  // fits, not the length of the whole text.
  std::size_t good = 1, bad = 0;  // bad stays 0 until a prefix is found that does not fit
  for (std::size_t step = 1; bad == 0; step *= 2) {
    std::size_t next = std::min(good + step, units);
    if (next == good) return bounds[units];
    (fits(next) ? good : bad) = next;
  }
  while (bad - good > 1) {
    std::size_t mid = good + (bad - good) / 2;
    (fits(mid) ? good : bad) = mid;
  }
  return bounds[good];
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
