#include <gtest/gtest.h>

#include "../platform/text_units.h"
#include "input_box.h"

namespace {

// Every character 10 pixels wide, so positions sit at multiples of 10.
double fixed_width(const std::string& s) {
  return 10.0 * static_cast<double>(text_units::count(s));
}

struct PositionCase {
  const char* name;
  const char* text;
  double pointer;
  int mode;
  int expected;
};

class PositionFromPointer : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionFromPointer, FindsTheNearestPosition) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(string_find_position_x(c.text, 100, 100 + c.pointer, c.mode, fixed_width), c.expected)
      << c.text << " at " << c.pointer << " mode " << c.mode;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PositionFromPointer,
    ::testing::Values(
        // Exactly between two positions: the left one in mode 0.
        PositionCase{"MidwayInMode0", "abcd", 15, 0, 1},
        PositionCase{"MidwayInMode1", "abcd", 15, 1, 2},
        PositionCase{"MidwayInModeMinus1", "abcd", 15, -1, 1},
        PositionCase{"LeftOfMidway", "abcd", 14, 0, 1},
        PositionCase{"RightOfMidway", "abcd", 16, 0, 2},
        PositionCase{"OnAPosition", "abcd", 10, 0, 1},
        // Before the text and beyond its end.
        PositionCase{"BeforeTheText", "abcd", -30, 0, 0},
        PositionCase{"BeyondTheEnd", "abcd", 400, 0, 4},
        PositionCase{"BeyondTheEndInModeMinus1", "abcd", 400, -1, 3},
        PositionCase{"EmptyText", "", 50, 0, 0},
        // An emoji and a letter with a combining accent are one character each.
        PositionCase{"EmojiIsOneCharacter",
                     "a\xF0\x9F\x98\x80"
                     "b",
                     26, 0, 3},
        PositionCase{"AccentedLetterIsOneCharacter",
                     "e\xCC\x81"
                     "x",
                     12, 0, 1}),
    [](const auto& i) { return std::string(i.param.name); });

// A pointer over a long text is placed with a few measurements, not one per character.
TEST(PositionFromPointer, MeasuresALongTextAFewTimes) {
  std::string text(100000, 'x');
  int measured = 0;
  auto counting = [&](const std::string& s) {
    ++measured;
    return fixed_width(s);
  };
  EXPECT_EQ(string_find_position_x(text, 0, 500004, 0, counting), 50000);
  EXPECT_LT(measured, 40);
}

struct RunCase {
  const char* name;
  const char* text;
  int position;
  int start, end;
};

class WordRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(WordRuns, FindsTheRunOfLikeCharacters) {
  const RunCase& c = GetParam();
  auto [s, e] = string_find_word_endpoints(c.text, c.position);
  EXPECT_EQ(s, c.start) << c.text << " at " << c.position;
  EXPECT_EQ(e, c.end) << c.text << " at " << c.position;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, WordRuns,
    ::testing::Values(
        // After the comma: the comma and the space; after the second letter: the first word.
        RunCase{"AfterTheComma", "ab, cd", 3, 2, 4},
        RunCase{"AfterTheSecondLetter", "ab, cd", 2, 0, 2},
        // Position 0 judges by the first character; the end by the last.
        RunCase{"AtTheStart", "ab, cd", 0, 0, 2}, RunCase{"AtTheEnd", "ab, cd", 6, 4, 6},
        // A run of spaces; signs swallow spaces, letters do not.
        RunCase{"InARunOfSpaces", "ab  cd", 3, 2, 4}, RunCase{"SignsAndSpaces", "a--  b", 2, 1, 5},
        RunCase{"LettersAndDigits", "x12y!", 2, 0, 4}, RunCase{"EmptyText", "", 0, 0, 0},
        RunCase{"Emojis", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 x", 1, 0, 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Sanitise, RemovesLineBreaksHashesAndControlCharacter15) {
  EXPECT_EQ(single_line_text("a\r\nb#c\rd\x0f"
                             "e\nf"),
            "abcdef");
  EXPECT_EQ(single_line_text("plain text"), "plain text");
}

}  // namespace
