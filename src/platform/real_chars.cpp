/*
 * Writes a double as its shortest exact text and reads one back, through the C++ library where it
 * has floating-point conversion and through printf and strtod elsewhere. On the C route, writing
 * finds the fewest digits that survive a round trip, builds the fixed and the scientific text from
 * them and copies the shorter into the caller's buffer. Reading first scans how far the number
 * extends, then hands strtod just that stretch. Both directions count on '.' as the decimal point,
 * as in the "C" locale.
 */
#include "real_chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace real_chars {
namespace {

// Copies all of `text` or nothing; no terminating null is written, so callers must use the
// returned end.
std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (last - first < static_cast<std::ptrdiff_t>(text.size()))
    return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// The fewest significant digits that read back as `v` (finite, above zero), and the decimal
// exponent of the first of them.
void shortest_digits(double v, std::string& digits, int& exponent) {
  char buf[40];
  // Seventeen significant digits identify every double, so the loop has found a match by its last
  // pass. 0.1 matches at once as "1e-01"; 0.30000000000000004 needs all 17.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  const char* e = std::strchr(buf, 'e');
  digits.clear();
  // "1.25e-01" gives the digits "125", and the exponent -1 below.
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') digits += *p;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exponent = std::atoi(e + 1);
}

// Digits "15" with exponent 300 give "1.5e+300"; a lone digit gets no point, and the exponent has
// at least two digits, as in "1e-05".
std::string scientific(const std::string& digits, int exponent) {
  std::string out(1, digits[0]);
  if (digits.size() > 1) out.append(".").append(digits, 1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exp;
}

// A whole number in fixed notation shows every digit of its exact value, as printf's %.0f does
// (9007199254740993 is written 9007199254740992), not the shortest digits padded with zeros.
std::string fixed(double v, const std::string& digits, int exponent) {
  auto n = static_cast<int>(digits.size());
  // 0.00123 has digits "123" and exponent -3, so two zeros go between the point and the digits.
  if (exponent < 0)
    return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  if (n <= exponent + 1) {
    // The number has exponent + 1 digits; the spare room takes printf's terminating null, and the
    // resize cuts off what was not used.
    std::string whole(static_cast<std::size_t>(exponent) + 8, '\0');
    int written = std::snprintf(whole.data(), whole.size(), "%.0f", v);
    whole.resize(static_cast<std::size_t>(written));
    return whole;
  }
  // 12.5 has digits "125" and exponent 1, so the point goes after the second digit.
  return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the longest number std::from_chars would read at `p`, or `p` when there is none.
const char* number_end(const char* p, const char* last, std::chars_format format) {
  const char* start = p;
  const char* digits_start = p;
  while (p < last && is_digit(*p)) ++p;
  bool whole = p > digits_start;
  bool fraction = false;
  if (p < last && *p == '.') {
    const char* f = p + 1;
    while (f < last && is_digit(*f)) ++f;
    fraction = f > p + 1;
    // A point belongs to the number when a digit stands on either side: "5." and ".5" are read
    // whole, "." is not a number.
    if (whole || fraction) p = f;
  }
  if (!whole && !fraction) return start;
  if (format != std::chars_format::fixed && p < last && (*p == 'e' || *p == 'E')) {
    const char* x = p + 1;
    if (x < last && (*x == '+' || *x == '-')) ++x;
    const char* exp_digits = x;
    while (x < last && is_digit(*x)) ++x;
    // An exponent without digits is left unread, so "1e+" ends after the "1".
    if (x > exp_digits) p = x;
  }
  return p;
}

bool starts_with_word(const char* p, const char* last, const char* word) {
  std::size_t n = std::strlen(word);
  // The input need not end in a null, so the length is checked before any character is read.
  if (static_cast<std::size_t>(last - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if ((p[i] | 0x20) != word[i]) return false;
  return true;
}

}  // namespace

std::to_chars_result to_chars_from_printf(char* first, char* last, double v) {
  // The sign bit, unlike a comparison with zero, also tells -0 and a negative NaN.
  std::string sign = std::signbit(v) ? "-" : "";
  if (std::isnan(v)) return put(first, last, sign + "nan");
  if (std::isinf(v)) return put(first, last, sign + "inf");
  if (v == 0) return put(first, last, sign + "0");
  std::string digits;
  int exponent = 0;
  shortest_digits(std::fabs(v), digits, exponent);
  std::string f = fixed(std::fabs(v), digits, exponent), s = scientific(digits, exponent);
  // 100000 becomes "1e+05", one character shorter; 0.001 ties with "1e-03" and stays fixed.
  return put(first, last, sign + (f.size() <= s.size() ? f : s));
}

std::from_chars_result from_chars_from_strtod(const char* first, const char* last, double& v,
                                              std::chars_format format) {
  const char* p = first;
  bool negative = p < last && *p == '-';
  if (negative) ++p;
  if (starts_with_word(p, last, "inf")) {
    const char* end = starts_with_word(p, last, "infinity") ? p + 8 : p + 3;
    v = negative ? -HUGE_VAL : HUGE_VAL;
    return {end, std::errc()};
  }
  if (starts_with_word(p, last, "nan")) {
    const char* end = p + 3;
    // "nan(chars)" takes its parenthesised part along.
    if (end < last && *end == '(') {
      const char* q = end + 1;
      while (q < last &&
             (is_digit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_'))
        ++q;
      if (q < last && *q == ')') end = q + 1;
    }
    v = negative ? -std::nan("") : std::nan("");
    return {end, std::errc()};
  }
  const char* end = number_end(p, last, format);
  if (end == p) return {first, std::errc::invalid_argument};
  // The copy ends in a null and holds only the scanned part; given the whole input, strtod would
  // read "0x1p3" as hexadecimal instead of stopping after the "0".
  std::string text(first, end);
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would be
  // mistaken for its own.
  errno = 0;
  double parsed = std::strtod(text.c_str(), nullptr);
  // Only overflow and underflow to zero are out of range; a number too small for full precision
  // still reads as the nearest one there is.
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0))
    return {end, std::errc::result_out_of_range};
  v = parsed;
  return {end, std::errc()};
}

#if defined(__cpp_lib_to_chars)
// The macro tested above is defined by <charconv>, which real_chars.h brings in.
std::to_chars_result to_chars(char* first, char* last, double v) {
  return std::to_chars(first, last, v);
}
std::from_chars_result from_chars(const char* first, const char* last, double& v,
                                  std::chars_format format) {
  return std::from_chars(first, last, v, format);
}
#else
std::to_chars_result to_chars(char* first, char* last, double v) {
  return to_chars_from_printf(first, last, v);
}
std::from_chars_result from_chars(const char* first, const char* last, double& v,
                                  std::chars_format format) {
  return from_chars_from_strtod(first, last, v, format);
}
#endif

}  // namespace real_chars
