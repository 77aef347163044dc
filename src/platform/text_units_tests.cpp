#include <gtest/gtest.h>

#include <random>

#include "text_units.h"

namespace {

// Pieces that exercise every rule of unit breaking: combining marks, joiners, flags, Hangul,
// CR LF, controls and bytes that are not UTF-8.
const char* const pieces[] = {
    "a",
    "Z",
    " ",
    "\r",
    "\n",
    "\t",
    "\xC3\xA9",
    "e\xCC\x81",     // é composed and decomposed
    "\xE2\x80\x8D",  // zero width joiner
    "\xF0\x9F\x91\xA9",
    "\xF0\x9F\x8F\xBD",  // woman, skin tone
    "\xF0\x9F\x87\xA9",
    "\xF0\x9F\x87\xAA",  // regional indicators D, E
    "\xE1\x84\x80",
    "\xE1\x85\xA1",
    "\xEA\xB0\x80",  // Hangul L, V, LV
    "\xE0\xA4\x95",
    "\xE0\xA5\x8D",
    "\xE0\xA4\xBF",  // Devanagari ka, virama, vowel sign
    "\xE6\x97\xA5",
    "\xEF\xB8\x8F",  // a CJK ideograph, variation selector
    "\xFF",
    "\x80",  // stray bytes
};

std::string random_text(std::mt19937& rng, int pieces_count) {
  std::string s;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int i = 0; i < pieces_count; ++i) s += pieces[pick(rng)];
  return s;
}

}  // namespace

TEST(TextUnits, StepsBackExactlyAsAScanFromTheStartWould) {
  std::mt19937 rng(13);
  for (int n = 0; n < 400; ++n) {
    std::string s = random_text(rng, 1 + n % 40);
    auto b = text_units::boundaries(s);
    for (std::size_t i = 1; i < b.size(); ++i)
      ASSERT_EQ(text_units::prev_boundary(s, b[i]), b[i - 1]) << "text " << n << " unit " << i;
    for (std::size_t byte = 0; byte <= s.size(); ++byte) {
      std::size_t expected = 0;
      for (auto x : b)
        if (x < byte) expected = x;
      ASSERT_EQ(text_units::prev_boundary(s, byte), expected) << "text " << n << " byte " << byte;
    }
  }
}

TEST(TextUnits, FittingPrefixMatchesTheLongestPrefixThatFits) {
  std::mt19937 rng(7);
  for (int n = 0; n < 200; ++n) {
    std::string s = random_text(rng, n % 30);
    auto b = text_units::boundaries(s);
    auto width = [](std::string_view v) { return static_cast<double>(v.size()) * 3; };
    for (double limit : {-1.0, 0.0, 2.0, 9.0, 30.0, 1e9}) {
      std::size_t expected = 0;
      for (auto x : b)
        if (width(std::string_view(s.data(), x)) <= limit) expected = x;
      EXPECT_EQ(text_units::fitting_prefix(s, b, limit, width), expected) << n << " " << limit;
    }
  }
}

TEST(TextUnits, FittingAMillionCharacterTextMeasuresAFewShortPrefixes) {
  std::string title(1'000'000, 'w');
  auto b = text_units::boundaries(title);
  int measured = 0;
  std::size_t longest = 0;
  auto width = [&](std::string_view v) {
    ++measured;
    longest = std::max(longest, v.size());
    return 10.0 * static_cast<double>(v.size());
  };
  EXPECT_EQ(text_units::fitting_prefix(title, b, 405, width), 40u);
  EXPECT_LE(measured, 14);
  EXPECT_LE(longest, 64u) << "no prefix much longer than what fits is measured";
}
