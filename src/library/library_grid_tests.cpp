#include <gtest/gtest.h>

#include "../platform/text_units.h"
#include "library_grid.h"

namespace {

struct CutCase {
  const char* name;
  const char* text;
  double width;
  const char* shown;
};

std::ostream& operator<<(std::ostream& o, const CutCase& c) { return o << c.name; }

struct CutToWidth : ::testing::TestWithParam<CutCase> {};

// Every user-visible character is 10 wide.
double ten_per_unit(const std::string& t) { return 10.0 * text_units::count(t); }

TEST_P(CutToWidth, CutsAtACharacterAndAddsTwoDots) {
  const CutCase& c = GetParam();
  std::string shown = cut_to_width(c.text, c.width, ten_per_unit);
  EXPECT_EQ(shown, c.shown);
  EXPECT_LE(ten_per_unit(shown), std::max(c.width, 20.0));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutToWidth,
    ::testing::Values(CutCase{"fits_exactly", "abcdef", 60, "abcdef"},
                      CutCase{"one_too_many", "abcdefg", 60, "abcd.."},
                      CutCase{"space_before_the_cut_dropped", "ab cdefg", 45, "ab.."},
                      CutCase{"accented_letters_whole", "\xC3\x9F\xC3\xBC\xC3\x9F\xC3\xBC", 35,
                              "\xC3\x9F.."},
                      CutCase{"nothing_left_but_the_dots", "abcdef", 15, ".."}),
    [](const auto& p) { return std::string(p.param.name); });

// A section name of a million characters is measured whole once, then only in starts about as
// long as what fits: a few of them, not one per character.
TEST(CutToWidth, AMillionCharacterTitleCostsAFewShortMeasurements) {
  std::string title(1'000'000, 'w');
  int measured = 0;
  std::size_t longest_start = 0;
  auto measure = [&](const std::string& t) {
    if (++measured > 1) longest_start = std::max(longest_start, t.size());
    return ten_per_unit(t);
  };
  EXPECT_EQ(cut_to_width(title, 405, measure), std::string(38, 'w') + "..");
  EXPECT_LE(measured, 16);
  EXPECT_LE(longest_start, 66u);
}

}  // namespace
