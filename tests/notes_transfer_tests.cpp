/*
 * Checks how a text is cut into fields, and how map notes travel through the clipboard as key and
 * notes records. The notes tests run the app inside AppHarness: they fill the catalogue table,
 * call export_all_notes or import_all_notes, then look at the clipboard, the notes column, the
 * latest dialog, the log or the store file. The clipboard and the catalogue are shared by both
 * directions, so a test has to set them before the call it checks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/store.h"
#include "dialogs/dialog.h"
#include "harness.h"
#include "platform/key_file.h"
#include "settings/notes_transfer.h"

namespace {

// ---- Cutting a text into fields ----

struct SplitCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text, delimiter;
  std::vector<std::string> fields;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes when a test fails.
[[maybe_unused]] void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class StringSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringSplit, CutsAtEveryDelimiter) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(string_split(c.text, c.delimiter), c.fields);
  std::vector<std::string> list = {"left", "over"};
  // Comparing addresses shows that this overload returns the caller's own list, not a copy. The
  // two old entries in it would show up in the next check if they were kept.
  EXPECT_EQ(&string_split(c.text, c.delimiter, list), &list);
  EXPECT_EQ(list, c.fields) << "the list is emptied first";
}

// A text with n delimiters gives n + 1 fields, so "a|b|" ends in an empty field and an empty text
// is one empty field. An empty delimiter cuts nothing. Matching runs from the left: in "a--b---c"
// the first two of the three dashes are the delimiter and the third stays in "-c".
INSTANTIATE_TEST_SUITE_P(
    Texts, StringSplit,
    ::testing::Values(SplitCase{"two_fields", "a|b", "|", {"a", "b"}},
                      SplitCase{"ends_with_the_delimiter", "a|b|", "|", {"a", "b", ""}},
                      SplitCase{"starts_with_the_delimiter", "|a", "|", {"", "a"}},
                      SplitCase{"empty_field_between", "a||b", "|", {"a", "", "b"}},
                      SplitCase{"no_delimiter", "abc", "|", {"abc"}},
                      SplitCase{"empty_text", "", "|", {""}},
                      SplitCase{"empty_delimiter", "a|b", "", {"a|b"}},
                      SplitCase{"longer_delimiter", "a--b---c", "--", {"a", "b", "-c"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Export and import through the app's clipboard ----

struct MapRow {
  std::string image, key, title, notes;
};

class NotesTransfer : public ::testing::Test {
 protected:
  AppHarness h;
  App& a() { return h.app(); }
  void SetUp() override { h.frames(3); }

  // Replaces the whole catalogue in memory, one table row per entry, without saving it.
  void catalogue(const std::vector<MapRow>& rows) {
    App& app = a();
    app.tables.catalogue = Table(app.tables.catalogue_columns, static_cast<int>(rows.size()));
    for (int r = 0; r < app.tables.catalogue.height(); ++r) {
      // A new cell holds the number 0, so every column is first made an empty text; columns not
      // set below then read as empty instead of as a number.
      for (int c = 0; c < app.tables.catalogue_columns; ++c)
        app.tables.catalogue.set(c, r, std::string());
      app.tables.catalogue.set(col::image, r, rows[r].image);
      app.tables.catalogue.set(col::file, r, rows[r].key);
      app.tables.catalogue.set(col::title, r, rows[r].title);
      app.tables.catalogue.set(col::notes, r, rows[r].notes);
      app.tables.catalogue.set(col::label, r, std::to_string(r + 1));
      app.tables.catalogue.set(col::section, r, std::string("Maps"));
      app.tables.catalogue.set(col::shown, r, 1.0);
    }
  }
  // Three maps of a pack installed from its descriptor.
  void pack_catalogue() {
    // One row has no notes and one has a bar inside its notes. The bar also ends a field in the
    // exported text, so the last row shows what export does with it.
    catalogue({{"Maps\\north.jpg", "north.jpg", "North", "Ring twice¶Dog"},
               {"Maps\\south.jpg", "south.jpg", "South", ""},
               {"Maps\\east.jpg", "east.jpg", "East", "Gate | side door"}});
  }
  std::string notes(int row) { return a().tables.catalogue.text(col::notes, row); }
  std::vector<std::string> all_notes() {
    std::vector<std::string> out;
    for (int r = 0; r < a().tables.catalogue.height(); ++r) out.push_back(notes(r));
    return out;
  }
  // The last dialog in the world's list, or null if there is none.
  Dialog* message() {
    auto all = a().world.all<Dialog>();
    return all.empty() ? nullptr : all.back();
  }
  // The import takes no argument and reads the clipboard, so the text has to be put there first.
  void import(const std::string& text) {
    a().sys().clipboard_set(text);
    import_all_notes();
  }
  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }
  // Reads the catalogue from the file on disk, not from memory, so the store is settled before the
  // file is opened. The result is the table in its written form, or an empty text if the key is
  // absent.
  std::string stored_catalogue() {
    store_settle();
    auto kf = key_file_open(h.data_dir() + "/game-data.ini");
    return kf->read_string("grids", "global.ds_mapData", "");
  }
};

TEST_F(NotesTransfer, ExportWritesOneRecordPerMapWithNotes) {
  pack_catalogue();
  export_all_notes();
  // South has no notes and gets no record. CR LF stands between records but not after the last,
  // and the bar in "Gate | side door" is dropped, which leaves two spaces.
  EXPECT_EQ(a().sys().clipboard_get(), "north.jpg|Ring twice¶Dog|\r\neast.jpg|Gate  side door|");
  ASSERT_NE(message(), nullptr);
  EXPECT_EQ(message()->style, "message");
  EXPECT_EQ(message()->body_title, "Exported Notes");
  EXPECT_EQ(message()->body_text, "Copied 2 notes to clipboard. Paste somewhere to save.");
}

TEST_F(NotesTransfer, ExportOfNoNotesIsTheEmptyText) {
  catalogue({{"Maps\\north.jpg", "north.jpg", "North", ""}});
  // With other text there beforehand, an empty clipboard proves that export wrote to it even with
  // nothing to export.
  a().sys().clipboard_set("something else");
  export_all_notes();
  EXPECT_EQ(a().sys().clipboard_get(), "");
  ASSERT_NE(message(), nullptr);
  EXPECT_EQ(message()->body_text, "Copied 0 notes to clipboard. Paste somewhere to save.");
}

// A row whose notes were never written holds the number 0 (a table's empty cell), not a text.
TEST_F(NotesTransfer, ExportSkipsNotesNeverWritten) {
  pack_catalogue();
  a().tables.catalogue.set(col::notes, 1, 0.0);
  export_all_notes();
  EXPECT_EQ(a().sys().clipboard_get(), "north.jpg|Ring twice¶Dog|\r\neast.jpg|Gate  side door|");
  ASSERT_NE(message(), nullptr);
  EXPECT_EQ(message()->body_text, "Copied 2 notes to clipboard. Paste somewhere to save.");
}

TEST_F(NotesTransfer, ExportThenImportBringsEveryNoteBackWithoutItsBars) {
  pack_catalogue();
  export_all_notes();
  std::string text = a().sys().clipboard_get();
  // Clearing the notes first means that whatever is found afterwards came from the import.
  for (int r = 0; r < a().tables.catalogue.height(); ++r)
    a().tables.catalogue.set(col::notes, r, std::string());
  a().sys().clipboard_set(text);
  import_all_notes();
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"Ring twice¶Dog", "", "Gate  side door"}));
  EXPECT_EQ(message()->body_title, "Import Complete");
  EXPECT_EQ(message()->body_text, "Successfully imported 2 map notes.");
  // The position is the row counted from 0, so East, the third map, is at 2.
  EXPECT_TRUE(logged("Found match at pos 0, North"));
  EXPECT_TRUE(logged("Found match at pos 2, East"));
  // The catalogue is saved.
  Table saved;
  ASSERT_TRUE(table_read(stored_catalogue(), saved));
  EXPECT_EQ(saved.text(col::notes, 2), "Gate  side door");
}

struct SeparatorCase {
  const char* name;
  std::string text;
};
[[maybe_unused]] void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.name; }
// Takes the parameter through WithParamInterface because NotesTransfer already derives from Test;
// TestWithParam would bring in a second Test base.
class NotesSeparators : public NotesTransfer,
                        public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(NotesSeparators, ImportTheSame) {
  pack_catalogue();
  import(GetParam().text);
  // East is not named in the text and keeps its notes, bar included: import changes only the rows
  // it finds a key for.
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"A", "B¶C", "Gate | side door"}));
  EXPECT_EQ(message()->body_text, "Successfully imported 2 map notes.");
}

// Line breaks are dropped wherever they stand, even inside a key, and the bars alone pair keys
// with notes. "north.jpg|A|south.jpg|B¶C|" gives four fields and an empty one after the final bar,
// which is not reported as an incomplete record.
INSTANTIATE_TEST_SUITE_P(
    Texts, NotesSeparators,
    ::testing::Values(SeparatorCase{"cr_lf", "north.jpg|A|\r\nsouth.jpg|B¶C|"},
                      SeparatorCase{"lf", "north.jpg|A|\nsouth.jpg|B¶C|"},
                      SeparatorCase{"none", "north.jpg|A|south.jpg|B¶C|"},
                      SeparatorCase{"no_final_bar", "north.jpg|A|\r\nsouth.jpg|B¶C"},
                      SeparatorCase{"breaks_typed_inside", "nor\nth.jpg|A\r\n|south.jpg|B¶C|\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NotesTransfer, ALastKeyWithoutNotesIsSkippedAndSaidSo) {
  pack_catalogue();
  import("north.jpg|A|\r\neast.jpg");
  // The fields are north.jpg, A and east.jpg. The third has no partner, so East keeps its old
  // notes instead of being cleared.
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"A", "", "Gate | side door"}));
  EXPECT_EQ(message()->body_text,
            "Successfully imported 1 map notes. 1 incomplete record skipped.");
}

TEST_F(NotesTransfer, KeysThatNameNoMapAreDroppedAndRepeatsCountTwice) {
  pack_catalogue();
  import("west.jpg|lost|north.jpg|first|north.jpg|second|south.jpg||");
  // Of four pairs, west.jpg matches no row and is not counted. Both pairs for north.jpg count and
  // the later one stays; the empty notes for south.jpg count too.
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"second", "", "Gate | side door"}));
  EXPECT_EQ(message()->body_text, "Successfully imported 3 map notes.")
      << "two for north, one that clears south";
}

TEST_F(NotesTransfer, OnlyTheFirstOfTwoMapsWithOneKeyGetsTheNotes) {
  catalogue({{"Maps\\a.jpg", "same.jpg", "First", ""}, {"Maps\\b.jpg", "same.jpg", "Second", ""}});
  import("same.jpg|hello|");
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"hello", ""}));
}

TEST_F(NotesTransfer, KeysMatchExactly) {
  pack_catalogue();
  import("North.jpg|A|north.jpg |B|");
  // A capital letter or a trailing space is enough to miss the row, and the dialog still appears,
  // with a count of 0.
  EXPECT_EQ(notes(0), "Ring twice¶Dog");
  EXPECT_EQ(message()->body_text, "Successfully imported 0 map notes.");
}

TEST_F(NotesTransfer, AnEmptyClipboardChangesNothing) {
  pack_catalogue();
  // Taken before the import, so that the last check can show the stored catalogue is unchanged as
  // well as the one in memory.
  std::string before = stored_catalogue();
  a().sys().clipboard_set("");
  import_all_notes();
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"Ring twice¶Dog", "", "Gate | side door"}));
  ASSERT_NE(message(), nullptr);
  EXPECT_EQ(message()->body_title, "Empty Clipboard");
  EXPECT_EQ(message()->body_text, "No text found copied into the clipboard.");
  EXPECT_TRUE(logged("Empty Clipboard"));
  EXPECT_EQ(stored_catalogue(), before);
}

// Maps of a plain archive pack have no file-name key: their notes travel under the image's file
// name, while rows with a key keep it.
TEST_F(NotesTransfer, MapsOfAPlainArchiveTravelUnderTheirImageFileName) {
  std::string maps = a().storage.maps_folder;
  // The key is empty in all three rows, and each image path is the app's maps folder followed by
  // the file name that export is expected to use.
  catalogue({{maps + "001 Hill.jpg", "", "001 Hill.jpg", "Steep¶Bring water"},
             {maps + "002 Lake.png", "", "002 Lake.png", ""},
             {maps + "003 Wood.jpg", "", "003 Wood.jpg", "Closed on Sunday"}});
  export_all_notes();
  std::string text = a().sys().clipboard_get();
  EXPECT_EQ(text, "001 Hill.jpg|Steep¶Bring water|\r\n003 Wood.jpg|Closed on Sunday|");
  for (int r = 0; r < 3; ++r) a().tables.catalogue.set(col::notes, r, std::string());
  import(text);
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"Steep¶Bring water", "", "Closed on Sunday"}));
  EXPECT_EQ(message()->body_text, "Successfully imported 2 map notes.");
  EXPECT_TRUE(a().tables.catalogue.text(col::file, 0).empty()) << "the key column stays as it was";
}

TEST_F(NotesTransfer, AKeyOfTheCatalogueWinsOverAnImageFileName) {
  std::string maps = a().storage.maps_folder;
  // The plain map comes first and its image is also named x.jpg, yet the second row gets the
  // notes: a match in the key column is preferred whatever the row order.
  catalogue({{maps + "x.jpg", "", "Plain", ""}, {maps + "other.jpg", "x.jpg", "Keyed", ""}});
  import("x.jpg|to the keyed map|");
  EXPECT_EQ(all_notes(), (std::vector<std::string>{"", "to the keyed map"}));
}

}  // namespace
