// The fast path of table reading against the full reader: a text the fast path takes gives the
// same cells, to the bit, and every other text is left to the full reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "../table.h"
#include "../table_plain_read.h"

namespace {

bool same_cells(const Table& a, const Table& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int r = 0; r < a.height(); ++r)
    for (int c = 0; c < a.width(); ++c) {
      const Cell &x = a.get(c, r), &y = b.get(c, r);
      if (cell_is_text(x) != cell_is_text(y)) return false;
      if (cell_is_text(x)
              ? x != y
              : std::memcmp(&std::get<double>(x), &std::get<double>(y), sizeof(double)) != 0)
        return false;
    }
  return true;
}

struct PlainCase {
  const char* name;
  std::string text;
  bool plain;  // the fast path takes it (where the platform has one)
};

std::vector<PlainCase> cases() {
  return {
      {"TextsAndEscapes",
       R"({"cells":[["a \"quoted\" \\ text","\u00e9\u4e2d\ud83d\ude00","",  "tab\tnewline\n"]],"height":1,"width":4})",
       true},
      {"NumbersOfEveryForm",
       R"({"cells":[[0,-0,-0.0,1,-1,0.1,1e300,5e-324,2.5E-3,9007199254740993,18446744073709551615,-9223372036854775808]],"height":1,"width":12})",
       true},
      {"KeysInAnyOrderAndBlanks",
       "{ \"width\" : 2 ,\n \"height\":2, \"cells\" : [ [ \"a\" , 1 ] ,[\"b\",2] ] }", true},
      {"RowsOfNoCells", R"({"cells":[[],[]],"height":2,"width":0})", true},
      {"NoRows", R"({"cells":[],"height":0,"width":11})", true},
      {"BooleansAndNull", R"({"cells":[[true,false,null]],"height":1,"width":3})", false},
      {"EscapedCells",
       R"({"cells":[[{"bytes":"ff00"},{"number":"NaN"},{"number":"-Infinity"}]],"height":1,"width":3})",
       false},
      {"AnotherKey", R"({"cells":[["a"]],"height":1,"width":1,"note":[1,[2]]})", false},
      {"TwoListsOfCells", R"({"cells":[["a"]],"cells":[["b"]],"height":1,"width":1})", false},
      {"NoWidth", R"({"cells":[["a","b"]],"height":1})", false},
      {"AShortRow", R"({"cells":[["a","b"],["c"]],"height":2,"width":2})", false},
      {"MoreRowsThanDeclared", R"({"cells":[["a"],["b"]],"height":1,"width":1})", false},
      {"AFractionalWidth", R"({"cells":[["a"]],"height":1,"width":1.0})", false},
      {"AnIntegerPastEveryType", R"({"cells":[[18446744073709551616]],"height":1,"width":1})",
       false},
      {"ANumberPastADouble", R"({"cells":[[1e400]],"height":1,"width":1})", false},
      {"ALoneSurrogate", R"({"cells":[["\ud800"]],"height":1,"width":1})", false},
      {"BytesThatAreNotUtf8", "{\"cells\":[[\"\xff\xfe\"]],\"height\":1,\"width\":1}", false},
      {"ARawControlCharacter", "{\"cells\":[[\"a\x01\"]],\"height\":1,\"width\":1}", false},
      {"TextAfterTheTable", R"({"cells":[["a"]],"height":1,"width":1} x)", false},
      {"ATableCutShort", R"({"cells":[["a"],["b")", false},
      {"TooWide", R"({"cells":[],"height":0,"width":1001})", false},
  };
}

class PlainRead : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainRead, TakesOnlyWhatTheFullReaderReadsUnmendedAndReadsItTheSame) {
  const PlainCase& c = GetParam();
  int width = -1, height = -1;
  std::vector<Cell> cells{Cell{7.0}};
  bool plain = table_read_plain(c.text, width, height, cells);
  Table full;
  TableReadReport full_report;
  bool full_ok = table_read_full(c.text, full, &full_report);
  if (!plain) {
    EXPECT_EQ(width, -1);
    EXPECT_EQ(cells.size(), 1u) << "a text the fast path refuses leaves its outputs alone";
  } else {
    ASSERT_TRUE(full_ok);
    EXPECT_TRUE(full_report.empty()) << full_report.summary();
    EXPECT_TRUE(same_cells(Table::from_cells(width, height, cells), full));
  }
  // Whichever path reads it, the public reader gives the full reader's table and report.
  Table read;
  TableReadReport report;
  EXPECT_EQ(table_read(c.text, read, &report), full_ok);
  EXPECT_TRUE(same_cells(read, full));
  EXPECT_EQ(report.summary(), full_report.summary());
  // The plain texts are the fast path's where the platform has one.
  int w = 0, h = 0;
  std::vector<Cell> probe;
  bool have_fast_path = table_read_plain(R"({"cells":[],"height":0,"width":1})", w, h, probe);
  EXPECT_EQ(plain, c.plain && have_fast_path);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainRead, ::testing::ValuesIn(cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// A table's rows read from its own text are written back as that text, and a changed row is
// written afresh.
TEST(PlainRead, ARowKeepsItsTextUntilItChanges) {
  Table t(2, 3);
  for (int r = 0; r < 3; ++r) {
    t.set(0, r, "row " + std::to_string(r));
    t.set(1, r, 0.5 * r);
  }
  std::string text = table_write(t);
  Table read;
  ASSERT_TRUE(table_read(text, read));
  EXPECT_EQ(table_write(read), text);
  read.set(1, 1, std::string("changed"));
  t.set(1, 1, std::string("changed"));
  EXPECT_EQ(table_write(read), table_write(t));
}

}  // namespace

namespace {

// Rows changed after a write are written ahead, a budget at a time, into the text the next write
// gives: the same text as encoding the table afresh.
TEST(WriteAhead, RowsWrittenAheadGiveTheTextAFreshEncodingGives) {
  Table t(3, 3000);
  for (int r = 0; r < t.height(); ++r) {
    t.set(0, r, "row \"" + std::to_string(r) + "\"");
    t.set(1, r, 1.0);
  }
  table_write(t);
  for (int r = 0; r < t.height(); r += 2) t.set(1, r, 0.0);
  EXPECT_TRUE(t.write_ahead(std::chrono::steady_clock::duration::zero()))
      << "a budget spent at once leaves rows to write";
  while (t.write_ahead(std::chrono::milliseconds(1))) {
  }
  Table fresh(3, t.height());
  for (int r = 0; r < t.height(); ++r)
    for (int c = 0; c < 3; ++c) fresh.set(c, r, t.get(c, r));
  EXPECT_EQ(table_write(t), table_write(fresh));
  EXPECT_FALSE(t.write_ahead(std::chrono::milliseconds(1)));
}

}  // namespace
