/*
 * Checks that tables and key-value maps survive being written as text and read back, and that bad
 * text is handled predictably. Three parameterised suites carry most of the cases: cell values
 * sent through both formats, damaged texts that still yield a table and a named problem, and texts
 * refused with the target unchanged. Each takes a struct of case data whose name also ends the
 * test's name, so names must be unique within a suite and made of letters and digits. The plain
 * tests at the end cover sizes, repeated writing, the report's cut-off, access out of range and
 * number formatting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/table.h"

namespace {

// Cells are equal when they are of one kind and hold the same bits (NaN included, -0 apart from 0).
bool same_cell(const Cell& a, const Cell& b) {
  // The kinds must match first: std::get throws when asked for the alternative a variant does not
  // hold.
  if (a.index() != b.index()) return false;
  if (cell_is_text(a)) return std::get<std::string>(a) == std::get<std::string>(b);
  double x = std::get<double>(a), y = std::get<double>(b);
  // Plain == would take 0.0 for -0.0 and find NaN unequal to itself. Two NaNs match whatever their
  // payload bits.
  return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
}

struct CellCase {
  const char* name;
  Cell cell;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class EveryCellKind : public testing::TestWithParam<CellCase> {};

TEST_P(EveryCellKind, SurvivesATableRoundTrip) {
  const Cell& cell = GetParam().cell;
  Table t(3, 2);
  t.set(0, 0, std::string("before"));
  // The cell goes once inside a row and once at the end of the last row, so its written form is
  // tried both with and without a cell after it.
  t.set(1, 0, cell);
  t.set(2, 1, cell);
  Table back;
  TableReadReport report;
  ASSERT_TRUE(table_read(table_write(t), back, &report)) << report.summary();
  // An intact table must give no problems; a cell that was replaced and reported would show here
  // too.
  EXPECT_TRUE(report.empty()) << report.summary();
  // A wrong size ends the test, since reading outside a table is no error and the checks below
  // would then compare something else.
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  EXPECT_TRUE(same_cell(back.get(1, 0), cell));
  EXPECT_TRUE(same_cell(back.get(2, 1), cell));
  EXPECT_EQ(back.text(0, 0), "before");
}

TEST_P(EveryCellKind, SurvivesAMapRoundTrip) {
  KeyValueMap m{{"PIN", GetParam().cell}};
  KeyValueMap back;
  ASSERT_TRUE(map_read(map_write(m), back));
  EXPECT_TRUE(same_cell(back.at("PIN"), GetParam().cell));
}

// 9.5e15 lies above 2^53 (about 9.007e15), where a double no longer holds every whole number. NaN
// and the infinities have no JSON number form. The text shaped like an object must come back as
// that very text. The byte cases break UTF-8 in different ways: F4 90 80 80, for one, would be
// U+110000, one past the last code point. NulByte passes its length because construction from a
// plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    TableText, EveryCellKind,
    testing::Values(
        CellCase{"Zero", 0.0}, CellCase{"NegativeZero", -0.0}, CellCase{"Whole", 2671631.0},
        CellCase{"Negative", -7.0}, CellCase{"Fraction", 359.964},
        CellCase{"BeyondWholeRange", 9.5e15}, CellCase{"Huge", 1e300},
        CellCase{"Largest", std::numeric_limits<double>::max()},
        CellCase{"Subnormal", std::numeric_limits<double>::denorm_min()},
        CellCase{"NaN", std::numeric_limits<double>::quiet_NaN()},
        CellCase{"Infinity", std::numeric_limits<double>::infinity()},
        CellCase{"MinusInfinity", -std::numeric_limits<double>::infinity()},
        CellCase{"EmptyText", std::string()}, CellCase{"NumberAsText", std::string("1")},
        CellCase{"Utf8Text", std::string("Town \xC2\xB6 \xF0\x9F\x8F\xA0 \"quoted\" #1")},
        CellCase{"ControlCharacters", std::string("a\nb\tc\x01\\d", 9)},
        CellCase{"NulByte", std::string("a\0b", 3)},
        CellCase{"TextThatLooksLikeAnEscape", std::string("{\"bytes\":\"41\"}")},
        CellCase{"Latin1Byte", std::string("caf\xE9.jpg")},
        CellCase{"StrayContinuationByte", std::string("\x80")},
        CellCase{"TruncatedSequence", std::string("ab\xE2\x82")},
        CellCase{"OverlongSlash", std::string("\xC0\xAF")},
        CellCase{"EncodedSurrogate", std::string("\xED\xA0\x80")},
        CellCase{"BeyondUnicode", std::string("\xF4\x90\x80\x80")},
        CellCase{"AllBytes",
                 [] {
                   std::string s;
                   // The counter is an int because an eight-bit one would wrap before 256 and the
                   // loop would never end.
                   for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
                   return s;
                 }()}),
    [](const testing::TestParamInfo<CellCase>& p) { return std::string(p.param.name); });

// A damaged table text, what reading it should keep, and what the report should name.
struct DamagedTable {
  const char* name;
  std::string text;
  // The size expected after reading, which can differ from the declared one: a table declaring
  // 5000 rows but holding one ends with height 1.
  int width, height;
  // Cells expected after reading, as (column, row, text).
  std::vector<std::tuple<int, int, std::string>> cells;
  // A part of the report's summary, not the whole of it.
  const char* problem;
};

void PrintTo(const DamagedTable& c, std::ostream* os) { *os << c.name; }

class DamagedTableText : public testing::TestWithParam<DamagedTable> {};

TEST_P(DamagedTableText, KeepsWhatCanBeReadAndNamesTheRest) {
  const DamagedTable& c = GetParam();
  Table t;
  TableReadReport report;
  // Damage inside the cells is no failure: reading returns true and the report carries the
  // details.
  ASSERT_TRUE(table_read(c.text, t, &report)) << report.summary();
  EXPECT_EQ(t.width(), c.width);
  EXPECT_EQ(t.height(), c.height);
  for (auto& [col, row, text] : c.cells) {
    EXPECT_EQ(t.text(col, row), text) << "column " << col << " row " << row;
    // Where "" is expected, the cell must be an empty text and not a number; other expectations
    // pass this line regardless.
    EXPECT_TRUE(cell_is_text(t.get(col, row)) || text != "") << "column " << col << " row " << row;
  }
  EXPECT_NE(report.summary().find(c.problem), std::string::npos) << report.summary();
}

// A bad cell or row becomes empty text in place, so its neighbours keep their positions: in
// RowThatIsNoList the 7 becomes an empty row 1 and "e" stays in row 2. Short rows are filled up to
// the width, but rows that are only declared are not added. When the text breaks off inside a row,
// that row is dropped and the size comes from the complete ones, here 2 by 2. LoneSurrogate needs
// a raw literal so that the escape reaches the reader; the raw byte E9 needs an ordinary one.
INSTANTIATE_TEST_SUITE_P(
    TableText, DamagedTableText,
    testing::Values(
        DamagedTable{"NullCell",
                     R"({"cells":[["a",null,"c"],["d","e","f"]],"height":2,"width":3})",
                     3,
                     2,
                     {{0, 0, "a"}, {1, 0, ""}, {2, 0, "c"}, {2, 1, "f"}},
                     "row 0 column 1 is null"},
        DamagedTable{"NestedList",
                     R"({"cells":[["a",[1,[2]],"c"]],"height":1,"width":3})",
                     3,
                     1,
                     {{1, 0, ""}, {2, 0, "c"}},
                     "row 0 column 1 is a list"},
        DamagedTable{"UnknownObject",
                     R"({"cells":[[{"x":{"y":1}},"b"]],"height":1,"width":2})",
                     2,
                     1,
                     {{0, 0, ""}, {1, 0, "b"}},
                     "row 0 column 0 is an object"},
        DamagedTable{"LoneSurrogate",
                     R"({"cells":[["a","b"],["\ud800x","d"],["e","f"]],"height":3,"width":2})",
                     2,
                     3,
                     {{0, 1, ""}, {1, 1, "d"}, {1, 2, "f"}},
                     "row 1 column 0 is a text that cannot be read"},
        DamagedTable{"RawBytesThatAreNotUtf8",
                     "{\"cells\":[[\"ok\",\"caf\xE9\"],[\"x\",\"y\"]],\"height\":2,\"width\":2}",
                     2,
                     2,
                     {{0, 0, "ok"}, {1, 0, ""}, {1, 1, "y"}},
                     "row 0 column 1 is a text that cannot be read"},
        DamagedTable{"ShortRow",
                     R"({"cells":[["a","b","c"],["d"]],"height":2,"width":3})",
                     3,
                     2,
                     {{0, 1, "d"}, {1, 1, ""}, {2, 1, ""}},
                     "row 1 has 1 cells where 3 are declared"},
        DamagedTable{"RowThatIsNoList",
                     R"({"cells":[["a","b"],7,["e","f"]],"height":3,"width":2})",
                     2,
                     3,
                     {{0, 1, ""}, {0, 2, "e"}},
                     "row 1 is a single value"},
        DamagedTable{"MoreRowsDeclaredThanHeld",
                     R"({"cells":[["a"]],"height":5000,"width":1})",
                     1,
                     1,
                     {{0, 0, "a"}},
                     "declares 5000 rows but holds 1"},
        DamagedTable{"BreaksOffInsideTheCells",
                     R"({"cells":[["a","b"],["c","d"],["e","f)",
                     2,
                     2,
                     {{0, 0, "a"}, {1, 1, "d"}},
                     "the 2 complete rows before it are kept"},
        DamagedTable{"BreaksOffAfterTheCells",
                     R"({"cells":[["a"]],"height":1,"wid)",
                     1,
                     1,
                     {{0, 0, "a"}},
                     "breaks off"}),
    [](const testing::TestParamInfo<DamagedTable>& p) { return std::string(p.param.name); });

struct RejectedTable {
  const char* name;
  std::string text;
  const char* reason;
};

void PrintTo(const RejectedTable& c, std::ostream* os) { *os << c.name; }

class RejectedTableText : public testing::TestWithParam<RejectedTable> {};

TEST_P(RejectedTableText, LeavesTheTargetAloneAndSaysWhy) {
  // The target starts with content of its own, so that a refused read which cleared or resized it
  // would be noticed.
  Table t(2, 1);
  t.set(0, 0, std::string("kept"));
  TableReadReport report;
  EXPECT_FALSE(table_read(GetParam().text, t, &report));
  // Some cases declare width 2 as well, so there the kept text, not the width, reveals a change.
  EXPECT_EQ(t.text(0, 0), "kept");
  EXPECT_EQ(t.width(), 2);
  EXPECT_NE(report.summary().find(GetParam().reason), std::string::npos) << report.summary();
}

// A short text that stands for a large table: each empty row would be filled out to 1000 cells.
// 2000 rows come to exactly 2000000 cells; the 2001 used below pass the limit by 1000.
std::string rows_of_nothing(int rows) {
  std::string s = R"({"width":1000,"cells":[)";
  for (int r = 0; r < rows; ++r) s += r ? ",[]" : "[]";
  return s + "]}";
}

// Declares neither width nor height, so only the length of the row itself can trip the limit.
std::string row_of(int cells) {
  std::string s = R"({"cells":[[)";
  for (int c = 0; c < cells; ++c) s += c ? ",0" : "0";
  return s + "]]}";
}

// Zero and List are valid JSON but not objects, and are refused like prose. Oversized declarations
// are refused although a single cell is held: 11 times 900000000 is 9900000000, which does not fit
// in 32 bits, so the product must be computed in a wider type.
INSTANTIATE_TEST_SUITE_P(
    TableText, RejectedTableText,
    testing::Values(
        RejectedTable{"Empty", "", "is not a table"}, RejectedTable{"Zero", "0", "is not a table"},
        RejectedTable{"Prose", "not json", "is not a table"},
        RejectedTable{"List", "[1,2]", "is not a table"},
        RejectedTable{"NoCells", R"({"width":2,"height":1})", "has no cells"},
        RejectedTable{"CellsNotAList", R"({"cells":5,"width":1,"height":1})", "cells is not"},
        RejectedTable{"NegativeWidth", R"({"width":-1,"height":0,"cells":[]})", "whole number"},
        RejectedTable{"WidthAsText", R"({"width":"2","height":0,"cells":[]})", "not a number"},
        RejectedTable{"BreaksOffBeforeTheCells", R"({"width":2,"hei)", "unreadable at byte"},
        RejectedTable{"DeclaresFarTooManyCells", R"({"cells":[[1]],"height":200000,"width":10000})",
                      "declares 10000 columns"},
        RejectedTable{"DeclaresTooManyRows", R"({"width":11,"height":900000000,"cells":[[1]]})",
                      "cells a table may hold"},
        RejectedTable{"RowsThatFilledOutExceedTheLimit", rows_of_nothing(2001),
                      "more than the 2000000 cells"},
        RejectedTable{"RowWiderThanTheLimit", row_of(table_max_width + 1), "has a row of more"}),
    [](const testing::TestParamInfo<RejectedTable>& p) { return std::string(p.param.name); });

}  // namespace

TEST(TableText, RoundTripKeepsNumbersAndTextsApart) {
  Table t(3, 2);
  // Text "1" and number 1 read the same when shown, so only the cell's kind tells them apart after
  // the round trip.
  t.set(0, 0, std::string("1"));
  t.set(1, 0, 1.0);
  t.set(2, 0, std::string("Town \xC2\xB6 \"quoted\" #1"));
  t.set(0, 1, 0.25);
  t.set(1, 1, std::string(""));
  t.set(2, 1, -7.0);
  Table back;
  ASSERT_TRUE(table_read(table_write(t), back));
  EXPECT_EQ(back, t);
  EXPECT_TRUE(cell_is_text(back.get(0, 0)));
  EXPECT_TRUE(cell_is_number(back.get(1, 0)));
}

TEST(TableText, EmptyTableKeepsItsWidth) {
  Table back;
  // With no rows to measure, the width can only come from the declared value.
  ASSERT_TRUE(table_read(table_write(Table(11, 0)), back));
  EXPECT_EQ(back.width(), 11);
  EXPECT_EQ(back.height(), 0);
}

TEST(TableText, ACellChangedAfterASaveIsWrittenAgain) {
  Table t(2, 2);
  t.set(0, 0, std::string("a"));
  // The result is dropped on purpose: this write is here so that anything the table might remember
  // from it is out of date after the next set.
  table_write(t);
  t.set(1, 1, std::numeric_limits<double>::infinity());
  Table back;
  ASSERT_TRUE(table_read(table_write(t), back));
  EXPECT_TRUE(std::isinf(back.number(1, 1)));
  EXPECT_EQ(back.text(0, 0), "a");
}

TEST(TableText, ReportListsTheFirstProblemsAndCountsTheRest) {
  std::string text = R"({"cells":[)";
  // The std::string around the separator is needed, as two C strings cannot be joined with +.
  for (int r = 0; r < 8; ++r) text += std::string(r ? "," : "") + "[null]";
  text += R"(],"height":8,"width":1})";
  Table t;
  TableReadReport report;
  ASSERT_TRUE(table_read(text, t, &report));
  EXPECT_EQ(report.total, 8u);
  EXPECT_EQ(report.problems.size(), TableReadReport::listed);
  // Eight problems less the listed ones leave 3, so this text holds only while `listed` is 5.
  EXPECT_NE(report.summary().find("and 3 more"), std::string::npos) << report.summary();
}

TEST(TableText, CellsOutsideTheTableReadAsZeroAndIgnoreWrites) {
  Table t(2, 2);
  // A write outside must not enlarge the table; the reads below still find zero, also for a
  // negative column.
  t.set(5, 5, std::string("x"));
  EXPECT_EQ(t.number(5, 5), 0);
  EXPECT_EQ(t.text(-1, 0), "0");
}

TEST(TableText, NumbersAsTextAreShortest) {
  struct Case {
    double v;
    // 359.964 has no exact binary form, yet must print without trailing digits; whole numbers get
    // no decimal point.
    const char* text;
  } cases[] = {{3, "3"}, {-1, "-1"}, {0.5, "0.5"}, {2671631, "2671631"}, {359.964, "359.964"}};
  for (auto c : cases) EXPECT_EQ(number_text(c.v), c.text);
}

TEST(MapText, RoundTripAndRejection) {
  KeyValueMap m{{"PIN", std::string("")}, {"tries", 2.0}};
  KeyValueMap back;
  ASSERT_TRUE(map_read(map_write(m), back));
  EXPECT_EQ(back, m);
  EXPECT_FALSE(map_read("[1,2]", back));
  // A list as a value refuses the whole map, unlike in a table, where such a cell becomes empty
  // text and reading goes on.
  EXPECT_FALSE(map_read("{\"a\":[1]}", back));
}
