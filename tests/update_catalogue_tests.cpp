/*
 * Builds small catalogues in memory, merges an old one into a new edition with
 * catalogue_from_update and checks the result cell by cell. The parameterised cases cover the
 * notes, which are matched by file name; the last test covers the other columns and the table's
 * width.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/catalogue.h"

// The catalogue of a pack's new edition: notes follow the maps' file names.

namespace {

struct Row {
  const char* file;
  const char* notes;
};

// Fills all 11 columns with empty text first, so that a cell has a known value even where a test
// does not set it. The shown column alone holds a number.
Table catalogue_of(const std::vector<Row>& rows) {
  Table t(11, static_cast<int>(rows.size()));
  for (int r = 0; r < t.height(); ++r) {
    for (int c = 0; c < 11; ++c) t.set(c, r, std::string());
    t.set(col::file, r, std::string(rows[static_cast<std::size_t>(r)].file));
    t.set(col::notes, r, std::string(rows[static_cast<std::size_t>(r)].notes));
    t.set(col::shown, r, 1.0);
  }
  return t;
}

struct NotesCase {
  const char* name;
  std::vector<Row> old_rows;
  std::vector<const char*> new_files;
  std::vector<const char*> notes;  // expected, one per new row
};
// Lets the test library print a case by its name instead of its raw bytes.
[[maybe_unused]] void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

class UpdateCatalogueNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(UpdateCatalogueNotes, FollowTheFileName) {
  const NotesCase& c = GetParam();
  std::vector<Row> fresh;
  // Each new row arrives with a note of its own, so an empty expected note also proves that the
  // sent one is dropped.
  for (const char* f : c.new_files) fresh.push_back({f, "sent by the pack"});
  Table t = catalogue_from_update(catalogue_of(fresh), catalogue_of(c.old_rows), "M\\");
  // Stops here on a different row count, because the loop below indexes the expected notes by row.
  ASSERT_EQ(t.height(), static_cast<int>(c.notes.size()));
  for (int r = 0; r < t.height(); ++r)
    EXPECT_EQ(t.text(col::notes, r), c.notes[static_cast<std::size_t>(r)]) << "row " << r;
}

// File names must match exactly, including case, and the row order does not matter. Where an old
// name occurs twice the later row counts, even if its note is empty: "first" then "second" gives
// "second" to both new "a.jpg" rows.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateCatalogueNotes,
    ::testing::Values(
        NotesCase{
            "same_name_keeps", {{"a.jpg", "dog"}, {"b.jpg", ""}}, {"a.jpg", "b.jpg"}, {"dog", ""}},
        NotesCase{"renamed_loses", {{"a.jpg", "dog"}}, {"a2.jpg"}, {""}},
        NotesCase{"case_counts", {{"a.jpg", "dog"}}, {"A.jpg"}, {""}},
        NotesCase{"moved_row_keeps",
                  {{"a.jpg", "dog"}, {"b.jpg", "cat"}},
                  {"b.jpg", "a.jpg"},
                  {"cat", "dog"}},
        NotesCase{"last_old_row_wins_for_every_new_row",
                  {{"a.jpg", "first"}, {"a.jpg", "second"}},
                  {"a.jpg", "c.jpg", "a.jpg"},
                  {"second", "", "second"}},
        NotesCase{"last_old_row_wins_even_when_empty",
                  {{"a.jpg", "first"}, {"a.jpg", ""}},
                  {"a.jpg"},
                  {""}},
        NotesCase{"new_map_starts_empty", {{"a.jpg", "dog"}}, {"a.jpg", "n.jpg"}, {"dog", ""}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UpdateCatalogue, EmptiesTheDevicesColumnsAndTakesTheRestAsSent) {
  Table grid(9, 2);  // narrower than the catalogue: widened
  for (int r = 0; r < 2; ++r) {
    // Each cell names its own column, so the checks below show which column a value came from.
    for (int c = 0; c < 9; ++c) grid.set(c, r, "cell " + std::to_string(c));
    grid.set(col::file, r, std::string(r == 0 ? "a.jpg" : "missing.jpg"));
  }
  Table old = catalogue_of({{"a.jpg", "dog"}});
  // The old row has a drawing and a date, so the empty results show that these are not carried
  // over as the note is.
  old.set(col::drawing, 0, std::string("M\\Drawings\\0.png"));
  old.set(col::date, 0, std::string("1 May 2026"));
  Table t = catalogue_from_update(grid, old, "S\\Maps\\");
  ASSERT_EQ(t.width(), 11);
  EXPECT_EQ(t.text(col::image, 0), "S\\Maps\\a.jpg");
  EXPECT_EQ(t.text(col::image, 1), "S\\Maps\\missing.jpg") << "whether or not the file exists";
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(t.text(col::drawing, r), "");
    EXPECT_EQ(t.text(col::date, r), "");
    EXPECT_EQ(t.text(col::extra, r), "cell 3");
    EXPECT_EQ(t.text(col::label, r), "cell 5");
    EXPECT_EQ(t.text(col::title, r), "cell 7");
  }
  EXPECT_EQ(t.text(col::notes, 0), "dog");
  // Columns the descriptor does not send are empty numbers; the search flag is taken as sent.
  Table wide(13, 1);
  wide.set(col::file, 0, std::string("a.jpg"));
  wide.set(col::shown, 0, 0.0);
  // Column 12 lies beyond the catalogue's 11 and is cut off.
  wide.set(12, 0, std::string("dropped"));
  Table u = catalogue_from_update(wide, old, "S\\Maps\\");
  EXPECT_EQ(u.width(), 11);
  EXPECT_EQ(u.number(col::shown, 0), 0);
}

}  // namespace
