/*
 * Checks the notes layout and its cursor functions against glyphs of fixed size, so that expected
 * lines, widths and positions can be worked out by hand. Most tests pair a table of named cases
 * with one test body that lays out the case's text and compares the result. Lines are compared as
 * text through `shown`, which gives breaks, zero-width spaces and emoji a visible mark. The cursor
 * tests feed a finished layout to `cursor_place` and `cursor_for_touch`.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "notes_layout.h"

namespace {

// Four bytes in UTF-8 but one text unit, so a layout that counted bytes would fail the emoji
// cases.
const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600

// An image with a size and nothing to draw, enough for an emoji's width to be taken from it.
class FixedImage : public Image {
 public:
  FixedImage(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;
};

// Letters 10 pixels wide, a space 5, an emoji drawn as a 24-pixel image.
class FixedGlyphs : public GlyphSource {
 public:
  explicit FixedGlyphs(double scale = 1) : scale_(scale) {}
  double width_of(const std::string& unit) override { return unit == " " ? 5 : 10; }
  bool is_emoji(const std::string& unit) override { return unit == smile; }
  // The width of 24 differs from the 10 that `width_of` would give, so a width taken from the
  // wrong source shows up.
  ImageRef emoji_image(const std::string&) override { return std::make_shared<FixedImage>(24, 20); }
  double emoji_scale() const override { return scale_; }

 private:
  double scale_;
};

// A line as text: a break shows as "|", a character of width 0 that is a space as "_", an emoji
// as "E".
std::string shown(const NotesLine& line) {
  // A space that kept its width falls through to the last branch and shows as itself, so "aaa bbb"
  // and "_bbb" tell a kept space from a wrapping one.
  std::string s;
  for (const NotesChar& c : line) {
    if (is_line_break(c.character))
      s += "|";
    else if (c.character == " " && c.char_width == 0)
      s += "_";
    else if (c.char_sprite)
      s += "E";
    else
      s += c.character;
  }
  return s;
}

std::vector<std::string> shown(const NotesLayout& l) {
  std::vector<std::string> out;
  for (const NotesLine& line : l.lines) out.push_back(shown(line));
  return out;
}

// GoogleTest builds the test's full name from this, so case names must be unique within a suite
// and hold only letters, digits and underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// `lines` is written in the notation of `shown`, one string for each line expected.
struct LayoutCase {
  const char* name;
  std::string text;
  double width;
  std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would show as raw bytes.
[[maybe_unused]] void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class NotesLayoutLines : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NotesLayoutLines, SplitsAsAPageWould) {
  const LayoutCase& c = GetParam();
  FixedGlyphs glyphs;
  NotesLayout l = layout_notes(c.text, c.width, glyphs);
  EXPECT_EQ(shown(l), c.lines);
  // The running count before each line adds up the lines' characters.
  int running = 0;
  for (int i = 0; i < l.number_of_lines(); ++i) {
    EXPECT_EQ(l.chars_at_beginning_of_line[i], running);
    running += l.chars_per_line(i);
  }
}

// "aaa bbb" measures 6 * 10 + 5 = 65, so it just fits in 65; at 60 the space moves to the next
// line and loses its width. "ab" and an emoji need 20 + 24 = 44, more than 40, so the emoji wraps
// although no space stands before it. After a break, which has no width, five letters still fit in
// 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesLayoutLines,
    ::testing::Values(
        LayoutCase{"EverythingFits", "aaa bbb", 65, {"aaa bbb"}},
        LayoutCase{"WrapsAtTheWord", "aaa bbb", 60, {"aaa", "_bbb"}},
        LayoutCase{"SpaceThatOverflowsStartsTheLine", "abcde fg", 50, {"abcde", "_fg"}},
        LayoutCase{"WordWiderThanTheLineIsBroken", "abcdefgh", 50, {"abcde", "fgh"}},
        LayoutCase{"LongWordMovesThenBreaks", "ab cdefghijk", 50, {"ab", "_cdefg", "hijk"}},
        LayoutCase{"LineFeedBreaks", "ab\ncd", 100, {"ab", "|cd"}},
        LayoutCase{"CarriageReturnBreaks", "ab\rcd", 100, {"ab", "|cd"}},
        LayoutCase{"CarriageReturnLineFeedIsOneBreak", "ab\r\ncd", 100, {"ab", "|cd"}},
        LayoutCase{"BreakAtTheEndOpensALine", "ab\n", 100, {"ab", "|"}},
        LayoutCase{"TwoBreaksLeaveAnEmptyLine", "a\n\nb", 100, {"a", "|", "|b"}},
        LayoutCase{"EmptyTextIsOneEmptyLine", "", 100, {""}},
        LayoutCase{"EmojiIsOneCharacterOfItsImageWidth", "ab" + smile, 40, {"ab", "E"}},
        LayoutCase{"WordAfterABreakIsBrokenNotMoved", "x\nabcdefg", 50, {"x", "|abcde", "fg"}}),
    case_name<LayoutCase>);

// `widths` holds one list for each line, with one number for each character, zero-width ones
// included.
struct WidthCase {
  const char* name;
  std::string text;
  double width;
  double emoji_scale;
  std::vector<std::vector<double>> widths;
};

[[maybe_unused]] void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class NotesLayoutWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(NotesLayoutWidths, GiveEachCharacterItsDrawnWidth) {
  const WidthCase& c = GetParam();
  FixedGlyphs glyphs(c.emoji_scale);
  NotesLayout l = layout_notes(c.text, c.width, glyphs);
  std::vector<std::vector<double>> seen;
  for (const NotesLine& line : l.lines) {
    seen.emplace_back();
    for (const NotesChar& ch : line) seen.back().push_back(ch.char_width);
  }
  // Comparing the nested lists also checks how many lines there are and how many characters each
  // has.
  EXPECT_EQ(seen, c.widths);
}

// At scale 0.75 the emoji is 24 * 0.75 = 18 wide. "aa bb" would need 45, more than 30, so its
// space wraps and counts 0 in place of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesLayoutWidths,
    ::testing::Values(
        WidthCase{"EmojiMeasuredByItsImage", "a" + smile + "b", 100, 1, {{10, 24, 10}}},
        WidthCase{"EmojiAtThreeQuartersOnIos", "a" + smile, 100, 0.75, {{10, 18}}},
        WidthCase{"BreakHasNoWidth", "a\nb", 100, 1, {{10}, {0, 10}}},
        WidthCase{"WrappingSpaceHasNoWidth", "aa bb", 30, 1, {{10, 10}, {0, 10, 10}}}),
    case_name<WidthCase>);

// Two letters and the space give 10 + 10 + 5 = 25. A count beyond the five characters, such as 99,
// gives the whole line's 45.
TEST(NotesLayoutWidth, SumsTheFirstCharactersOfALine) {
  FixedGlyphs glyphs;
  NotesLayout l = layout_notes("ab cd", 100, glyphs);
  EXPECT_EQ(l.line_width(0, 0), 0);
  EXPECT_EQ(l.line_width(0, 3), 25);
  EXPECT_EQ(l.line_width(0, 99), 45);
}

struct CursorCase {
  const char* name;
  std::string text;
  double width;
  int position;
  int line, column;
};

[[maybe_unused]] void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class NotesCursorPlace : public ::testing::TestWithParam<CursorCase> {};

TEST_P(NotesCursorPlace, FindsTheLineAndColumn) {
  const CursorCase& c = GetParam();
  FixedGlyphs glyphs;
  CursorPlace p = cursor_place(layout_notes(c.text, c.width, glyphs), c.position);
  EXPECT_EQ(p.line, c.line);
  EXPECT_EQ(p.column, c.column);
}

// The first line of "ab\ncd" has 2 characters, so position 2 is still its end, while position 3
// lies after the break, at column 3 - 2 = 1 of the second line. Position 40 is held at the last
// line's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesCursorPlace,
    ::testing::Values(CursorCase{"Start", "ab\ncd", 100, 0, 0, 0},
                      CursorCase{"EndOfAFirstLineStaysOnIt", "ab\ncd", 100, 2, 0, 2},
                      CursorCase{"AfterTheBreak", "ab\ncd", 100, 3, 1, 1},
                      CursorCase{"EndOfText", "ab\ncd", 100, 5, 1, 3},
                      CursorCase{"EndOfAWrappedLine", "aaa bbb", 60, 3, 0, 3},
                      CursorCase{"AfterTheWrappingSpace", "aaa bbb", 60, 4, 1, 1},
                      CursorCase{"EmojiCountsOnce", "a" + smile + "b", 100, 2, 0, 2},
                      CursorCase{"BeyondTheEndStaysAtTheEnd", "ab\ncd", 100, 40, 1, 3},
                      CursorCase{"AfterAFinalBreak", "ab\n", 100, 3, 1, 1}),
    case_name<CursorCase>);

// The cases have no text of their own: they share the one layout made in the test body.
struct TouchCase {
  const char* name;
  int line;
  double x;
  int position;
};

[[maybe_unused]] void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class NotesCursorTouch : public ::testing::TestWithParam<TouchCase> {};

// "aaa" and "_bbb": letters 10 wide, the wrapping space 0.
TEST_P(NotesCursorTouch, PutsTheCursorInFrontOfTheCharacterRightOfTheFinger) {
  const TouchCase& c = GetParam();
  FixedGlyphs glyphs;
  NotesLayout l = layout_notes("aaa bbb", 60, glyphs);
  EXPECT_EQ(cursor_for_touch(l, c.line, c.x), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesCursorTouch,
    ::testing::Values(TouchCase{"LeftOfTheFirstLine", 0, -5, 0},
                      TouchCase{"RightOfAMiddle", 0, 14, 1}, TouchCase{"OnAMiddle", 0, 15, 2},
                      TouchCase{"PastTheLineEnd", 0, 100, 3},
                      TouchCase{"LeftOfALaterLineLandsAfterItsFirstCharacter", 1, -3, 4},
                      TouchCase{"InsideALaterLine", 1, 12, 5},
                      TouchCase{"LineBelowTheLastIsTheLast", 7, 100, 7}),
    case_name<TouchCase>);

}  // namespace
