/*
 * Feeds CSV text to csv_parse and compares the records, or the fault, with a table of cases. One
 * parameterized suite covers accepted text, checking each row's fields and the line it starts on;
 * the other covers refused text, checking line, column and part of the message. Both positions
 * count from 1.
 */
#include <gtest/gtest.h>

#include "csv_reader.h"

namespace {

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::vector<std::string>> rows;
  // Runs parallel to rows: the test indexes both with the same i, so a new case needs one start
  // line for each row.
  std::vector<int> lines;  // the line each row starts on
};

// Failures name the case, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CsvParses : public testing::TestWithParam<ParseCase> {};

TEST_P(CsvParses, GivesFieldsAndStartLines) {
  const ParseCase& c = GetParam();
  std::vector<CsvRecord> records;
  CsvFault fault;
  ASSERT_TRUE(csv_parse(c.text, records, fault)) << fault.message;
  // Stops the test on a different row count, because the loop below indexes the expected rows by
  // record number.
  ASSERT_EQ(records.size(), c.rows.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::vector<std::string> fields;
    for (const auto& f : records[i].fields) fields.push_back(f.text);
    EXPECT_EQ(fields, c.rows[i]) << "row " << i;
    EXPECT_EQ(records[i].line, c.lines[i]) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvParses,
    testing::Values(
        ParseCase{"lf_lines", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        ParseCase{"crlf_lines_no_final_break", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        ParseCase{"byte_order_mark_skipped",
                  "\xEF\xBB\xBF"
                  "file,x\n",
                  {{"file", "x"}},
                  {1}},
        ParseCase{"quoted_comma_and_doubled_quote",
                  "\"a, b\",\"say \"\"hi\"\"\"\n",
                  {{"a, b", "say \"hi\""}},
                  {1}},
        ParseCase{"line_breaks_inside_quotes_move_the_line_count",
                  "\"one\r\ntwo\",x\r\n\"three\nfour\nfive\",y\r\nz,w\r\n",
                  {{"one\ntwo", "x"}, {"three\nfour\nfive", "y"}, {"z", "w"}},
                  {1, 3, 6}},
        ParseCase{"empty_fields_and_blank_line",
                  "a,,\n\n,b,\n",
                  {{"a", "", ""}, {""}, {"", "b", ""}},
                  {1, 2, 3}},
        ParseCase{"empty_quoted_field", "\"\",x\n", {{"", "x"}}, {1}},
        ParseCase{"utf8_text_kept",
                  "Stra\xC3\x9F"
                  "e,\xE2\x82\xAC\n",
                  {{"Stra\xC3\x9F"
                    "e",
                    "\xE2\x82\xAC"}},
                  {1}}),
    [](const testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

struct FaultCase {
  const char* name;
  std::string text;
  int line;
  // Counts fields, not characters: in c,"open the quote is the third character, but the fault is
  // in column 2.
  int column;
  const char* says;
};

// Failures name the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CsvRefuses : public testing::TestWithParam<FaultCase> {};

TEST_P(CsvRefuses, SaysWhere) {
  const FaultCase& c = GetParam();
  std::vector<CsvRecord> records;
  CsvFault fault;
  ASSERT_FALSE(csv_parse(c.text, records, fault));
  EXPECT_EQ(fault.line, c.line);
  EXPECT_EQ(fault.column, c.column);
  EXPECT_NE(fault.message.find(c.says), std::string::npos) << fault.message;
}

// The NUL case passes its length, 10, because a std::string built from the bare literal would end
// before the NUL and the parser would never see it.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvRefuses,
    testing::Values(
        FaultCase{"unclosed_quote_names_its_start", "a,b\nc,\"open\nstill\n", 2, 2, "not closed"},
        FaultCase{"quote_inside_plain_field", "a,b\nc,d\"e\n", 2, 2, "double quote inside"},
        FaultCase{"text_after_closing_quote", "a\n\"x\"y,z\n", 2, 1, "follows the closing"},
        FaultCase{"latin1_text",
                  "a,b\nc,Stra\xDF"
                  "e\n",
                  2, 2, "not UTF-8"},
        FaultCase{"nul_byte", std::string("a,b\nc,d\0e\n", 10), 2, 2, "not UTF-8"}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

}  // namespace
