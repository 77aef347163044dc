/*
 * Holds the C library's conversions against std::to_chars and std::from_chars on chosen, random
 * and malformed input. Paired helpers run each side and return results of the same shape, so the
 * tests compare text, error, characters used and value directly. They call the printf and strtod
 * versions by name, because real_chars::to_chars and from_chars may themselves forward to the C++
 * library and would then be compared with themselves.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "real_chars.h"

// The C library's way (the browser edition's) must write and read exactly what the C++
// library's to_chars and from_chars do here, so that files read the same in both editions.
namespace {

std::string by_cpp(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // The string is built from the pointer range because to_chars writes no terminating null.
  return {buf, r.ptr};
}

std::string by_printf(double v) {
  char buf[64];
  auto r = real_chars::to_chars_from_printf(buf, buf + sizeof buf, v);
  // On failure the returned pointer is the buffer's end, and the string would hold characters
  // nobody wrote.
  EXPECT_EQ(r.ec, std::errc());
  return {buf, r.ptr};
}

struct Read {
  std::errc ec;
  std::ptrdiff_t used;
  double value;
};

// The starting value is a marker: after a failed read it must still be there, so comparing values
// also shows whether `v` was left alone.
Read read_cpp(const std::string& s, std::chars_format f) {
  double v = -7.25;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, f);
  return {r.ec, r.ptr - s.data(), v};
}

Read read_strtod(const std::string& s, std::chars_format f) {
  double v = -7.25;
  auto r = real_chars::from_chars_from_strtod(s.data(), s.data() + s.size(), v, f);
  return {r.ec, r.ptr - s.data(), v};
}

// Comparing bits tells 0.0 from -0.0, which == does not. NaNs count as equal whatever their sign
// or payload.
void expect_same_bits(double a, double b, const std::string& what) {
  if (std::isnan(a) && std::isnan(b)) return;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << what;
}

TEST(RealChars, WritesTheShortestTextAsTheCppLibraryDoes) {
  const double cases[] = {0.0,
                          -0.0,
                          1,
                          -1,
                          0.1,
                          0.2,
                          0.3,
                          1.0 / 3,
                          2.0 / 3,
                          100,
                          1e5,
                          123456,
                          1e15,
                          1e16,
                          1e21,
                          1e22,
                          1.5e300,
                          1e-4,
                          1e-5,
                          0.001234,
                          5e-324,
                          2.2250738585072014e-308,
                          1.7976931348623157e308,
                          9007199254740993.0,
                          4.35,
                          0.30000000000000004,
                          1234567.125,
                          -98765.4321,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double v : cases) EXPECT_EQ(by_printf(v), by_cpp(v)) << by_cpp(v);
}

TEST(RealChars, WritesRandomNumbersAsTheCppLibraryDoesAndReadsThemBack) {
  // The fixed seed repeats the same numbers on every run, so a failure can be reproduced.
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 20000; ++i) {
    // Random bits spread over all exponents, very small and very large alike; infinities and NaNs
    // also turn up and are skipped.
    double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    // Every magnitude, and numbers of the sizes stores hold (coordinates, dates, counts).
    double nearby =
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60));
    // The shift by 11 leaves 53 bits, which a double holds exactly; dividing by a power of two up
    // to 2^59 then adds a fraction without rounding.
    for (double x : {v, nearby}) {
      std::string text = by_printf(x);
      ASSERT_EQ(text, by_cpp(x));
      Read back = read_strtod(text, std::chars_format::general);
      ASSERT_EQ(back.ec, std::errc()) << text;
      // The whole text must be consumed, not just a leading part of it.
      ASSERT_EQ(back.used, static_cast<std::ptrdiff_t>(text.size())) << text;
      expect_same_bits(back.value, x, text);
    }
  }
}

TEST(RealChars, ReadsWhatTheCppLibraryReadsAndStopsWhereItStops) {
  // Some texts sit right at a limit. "2.4703282292062327e-324" is just under half the smallest
  // double, so it rounds to zero and is out of range, while "4.9e-324" still reads as that
  // smallest double. The last one lies just below the point where rounding would overflow, so it
  // reads as the largest double.
  const char* texts[] = {"0",
                         "-0",
                         "12.5",
                         "-12.5",
                         "1e10",
                         "1E-7",
                         "1e",
                         "1e+",
                         "2.5e+3x",
                         ".5",
                         "5.",
                         "-.5",
                         ".",
                         "-",
                         "",
                         " 1",
                         "+1",
                         "0x1p3",
                         "1.5.5",
                         "inf",
                         "-Infinity",
                         "nan",
                         "nan(123)",
                         "infx",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "4.9e-324",
                         "2.4703282292062327e-324",
                         "12abc",
                         "0.1000000000000000055511151231257827021181583404541015625",
                         "179769313486231580793728971405301e276"};
  // The format changes where reading stops: "1e400" is out of range in general, but in fixed it is
  // a plain 1 with one character used.
  for (const char* t : texts)
    for (auto f : {std::chars_format::general, std::chars_format::fixed}) {
      Read a = read_cpp(t, f), b = read_strtod(t, f);
      EXPECT_EQ(a.ec, b.ec) << '"' << t << '"';
      EXPECT_EQ(a.used, b.used) << '"' << t << '"';
      expect_same_bits(a.value, b.value, t);
    }
}

TEST(RealChars, ShortBufferIsRefused) {
  char buf[3];
  // "0.125" needs five characters and the buffer has three.
  auto r = real_chars::to_chars_from_printf(buf, buf + sizeof buf, 0.125);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
}

}  // namespace
