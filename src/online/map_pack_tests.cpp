/*
 * Checks how a descriptor's answer, password, tables, keys and archive size are read, with the
 * weight on input that is missing, of the wrong type or out of range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "map_pack.h"
#include "platform/password_hash.h"

namespace {

struct NoneCase {
  const char* name;
  const char* body;
  bool none;
};
class DescriptorNone : public ::testing::TestWithParam<NoneCase> {};
TEST_P(DescriptorNone, KnowsTheTwoAnswersOfNoDescriptor) {
  EXPECT_EQ(descriptor_is_none(GetParam().body), GetParam().none);
}
// The line break case needs the body trimmed before it is compared; an empty body is not one of
// the two answers and so must not count as none.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DescriptorNone,
    ::testing::Values(NoneCase{"minus_one", "-1", true}, NoneCase{"zero", "0", true},
                      NoneCase{"zero_with_a_line_break", "0\n", true}, NoneCase{"one", "1", false},
                      NoneCase{"a_map", R"({"maps":0})", false}, NoneCase{"empty", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PackPassword, AHashIsVerifiedAndAPlainTextComparedExactly) {
  std::string stored = password::hash("open sesame");
  ASSERT_TRUE(password::is_hash(stored));
  EXPECT_TRUE(pack_password_matches(stored, "open sesame"));
  EXPECT_FALSE(pack_password_matches(stored, "Open sesame"));
  // Typing the stored hash must fail, which it would not if hashes were compared as plain text.
  EXPECT_FALSE(pack_password_matches(stored, stored));
  EXPECT_TRUE(pack_password_matches("Plain1", "Plain1"));
  EXPECT_FALSE(pack_password_matches("Plain1", "plain1"));
}

// The section table is made two columns wide, the width the reader enforces, so it comes back
// equal to what was written.
TEST(DescriptorTables, ReadsBothTablesOrRefuses) {
  Table grid(11, 2), sections(2, 1);
  grid.set(8, 0, std::string("a.jpg"));
  sections.set(0, 0, std::string("North"));
  KeyValueMap d{{"trvo_dsGridToRead", table_write(grid)}, {"sectionGrid", table_write(sections)}};
  Table g, s;
  ASSERT_TRUE(read_descriptor_tables(d, g, s));
  EXPECT_EQ(g, grid);
  EXPECT_EQ(s, sections);

  // Each copy spoils one thing only: a text that is no table, a missing key, and a number where a
  // text belongs.
  KeyValueMap broken = d;
  broken["sectionGrid"] = std::string("not a table");
  EXPECT_FALSE(read_descriptor_tables(broken, g, s));
  KeyValueMap missing = d;
  missing.erase("trvo_dsGridToRead");
  EXPECT_FALSE(read_descriptor_tables(missing, g, s));
  KeyValueMap number = d;
  number["sectionGrid"] = 3.0;
  EXPECT_FALSE(read_descriptor_tables(number, g, s));
}

// A missing key must give 0 or an empty text, which callers rely on instead of testing for the
// key.
TEST(DescriptorKeys, MissingKeysReadAsNothing) {
  KeyValueMap d{{"maps", 3.0}, {"map_password_text", std::string("pw")}};
  EXPECT_EQ(descriptor_number(d, "maps"), 3);
  EXPECT_EQ(descriptor_number(d, "zipFileSize"), 0);
  EXPECT_EQ(descriptor_text(d, "map_password_text"), "pw");
  EXPECT_EQ(descriptor_text(d, "nothing"), "");
}

}  // namespace

TEST(ArchiveSize, KilobytesOfTheDescriptorBecomeBytesWhenTheyCanBeASize) {
  EXPECT_EQ(expected_archive_bytes(1234.5), 1234500);
  EXPECT_EQ(expected_archive_bytes(1e12), 1'000'000'000'000'000);
  // 1.0 is the excluded lower limit, 1e300 is too large for a byte count, and nan fails every
  // comparison.
  for (double unknown : {1.0, 0.5, 0.0, -3.0, 1e300, std::nan(""), HUGE_VAL})
    EXPECT_EQ(expected_archive_bytes(unknown), -1) << unknown;
}
