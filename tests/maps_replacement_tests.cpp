/*
 * Builds on disk the folders of a maps update that stopped part-way, starts the app on them, and
 * checks that a single edition of the maps is left. The arranging functions call one another, so a
 * later stopping point contains the steps of the earlier ones. The version in the store decides
 * the outcome: 1 ends with the old maps, 2 with the new ones. Further tests call the begin, move
 * and undo steps directly, and the last group checks the backup of drawings, notes and catalogue
 * in a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/catalogue.h"
#include "core/maps_replacement.h"
#include "core/store.h"
#include "harness.h"
#include "online/map_update_backup.h"
#include "platform/files.h"
#include "platform/key_file.h"

// A replacement of the maps folder stopped at each of its points, and the next start: the old
// maps are back, or the new ones stay, and nothing of the update is left over.

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A failed ASSERT_TRUE leaves this helper but not the test that called it, and it needs the helper
// to return void.
void write_journal(const std::string& dir, int to_version) {
  auto j = key_file_new(dir + "/Update/replacement.ini");
  j->write_real("replacement", "from_version", 1);
  j->write_real("replacement", "to_version", to_version);
  ASSERT_TRUE(j->close());
}

// The folders as a replacement from version 1 to 2 leaves them when it stops at that point. The
// old maps hold "old.jpg" and a drawing, the new edition "new.jpg".
struct StopCase {
  const char* name;
  void (*arrange)(const std::string& dir);
  int stored_version;    // what the store says at the next start
  const char* survivor;  // "old.jpg" or "new.jpg"
  const char* log;       // a line the start writes
};
// GoogleTest calls this to print a failing case by its name instead of the bytes of the struct.
[[maybe_unused]] void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

void new_edition_unpacked(const std::string& d) { touch(d + "/Update/Maps/new.jpg"); }
void journal_written(const std::string& d) {
  new_edition_unpacked(d);
  write_journal(d, 2);
}
void old_moved_aside(const std::string& d) {
  journal_written(d);
  // The whole folder goes, drawings included, which frees the name Maps for the new edition;
  // renaming onto a folder that holds files would throw.
  fs::rename(d + "/Maps", d + "/Update/Maps.old");
}
void new_moved_in(const std::string& d) {
  old_moved_aside(d);
  fs::rename(d + "/Update/Maps", d + "/Maps");
  // This Drawings folder is empty: 0.png is still in Maps.old, so the test can tell by that file
  // which edition it is looking at.
  fs::create_directories(d + "/Maps/Drawings");
}
void old_half_removed(const std::string& d) {
  new_moved_in(d);
  // 0.png stays behind in Maps.old, so the removal has begun but not ended. The old edition is no
  // longer whole, which is why the case goes with stored version 2.
  fs::remove(d + "/Update/Maps.old/old.jpg");
}
void staging_and_download_left(const std::string& d) {
  touch(d + "/Update/Maps.staging-Ab12Cd/new.jpg");
  touch(d + "/Update/backup.partial/notes.txt");
  touch(d + "/data.zip");
  touch(d + "/data.zip.part");
}

class StoppedReplacement : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedReplacement, TheNextStartLeavesOneWholeEdition) {
  const StopCase& c = GetParam();
  AppHarness h;
  std::string d = h.data_dir();
  touch(d + "/Maps/old.jpg");
  touch(d + "/Maps/Drawings/0.png");
  c.arrange(d);
  // Saved before the start that reads it. The same folders can end either way: new_moved_in with 1
  // must give old.jpg back, with 2 it must keep new.jpg.
  store_save_key("data", "updateID", static_cast<double>(c.stored_version));
  h.relaunch();
  EXPECT_TRUE(fs::exists(d + "/Maps/" + c.survivor));
  // Compared as std::string, since == on two char pointers would compare addresses.
  bool old_kept = std::string(c.survivor) == "old.jpg";
  EXPECT_EQ(fs::exists(d + "/Maps/Drawings/0.png"), old_kept);
  EXPECT_EQ(fs::exists(d + "/Maps/new.jpg"), !old_kept);
  EXPECT_TRUE(fs::is_directory(d + "/Update"));
  EXPECT_TRUE(fs::is_empty(d + "/Update"));
  EXPECT_FALSE(fs::exists(d + "/data.zip"));
  EXPECT_FALSE(fs::exists(d + "/data.zip.part"));
  EXPECT_NE(h.app().log.text.find(c.log), std::string::npos) << h.app().log.text;
  // A second start finds nothing more to do.
  h.relaunch();
  EXPECT_TRUE(fs::exists(d + "/Maps/" + c.survivor));
  // The text must come from the second start alone: the tidied line itself contains "map update",
  // so a log kept from the first start would fail here.
  EXPECT_EQ(h.app().log.text.find("map update"), std::string::npos);
}

const char* const rolled_back = "was stopped half-way; the previous maps are back";
const char* const completed = "was stopped after its catalogue was saved; it is now complete";
const char* const tidied = "Removed what an unfinished map update left in the Update folder";

INSTANTIATE_TEST_SUITE_P(
    EachPoint, StoppedReplacement,
    ::testing::Values(StopCase{"new_edition_unpacked", new_edition_unpacked, 1, "old.jpg", tidied},
                      StopCase{"journal_written", journal_written, 1, "old.jpg", rolled_back},
                      StopCase{"old_moved_aside", old_moved_aside, 1, "old.jpg", rolled_back},
                      StopCase{"new_moved_in", new_moved_in, 1, "old.jpg", rolled_back},
                      StopCase{"catalogue_saved", new_moved_in, 2, "new.jpg", completed},
                      StopCase{"old_half_removed", old_half_removed, 2, "new.jpg", completed},
                      StopCase{"staging_and_download_left", staging_and_download_left, 1, "old.jpg",
                               tidied}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MapsReplacement, UndoPutsTheOldMapsBackAtEveryPoint) {
  AppHarness h;
  std::string root = h.app().storage.save_location, d = h.data_dir();
  touch(d + "/Maps/old.jpg");
  touch(d + "/Update/Maps/new.jpg");
  ASSERT_TRUE(begin_maps_replacement(root, 1, 2));
  EXPECT_FALSE(fs::exists(d + "/Maps"));
  ASSERT_TRUE(move_in_new_maps(root));
  EXPECT_TRUE(fs::exists(d + "/Maps/new.jpg"));
  // The edition in Update/Maps held just new.jpg, so the Drawings folder has to be made by the
  // move.
  EXPECT_TRUE(fs::is_directory(d + "/Maps/Drawings"));
  undo_maps_replacement(root);
  EXPECT_TRUE(fs::exists(d + "/Maps/old.jpg"));
  EXPECT_FALSE(fs::exists(d + "/Maps/new.jpg"));
  EXPECT_TRUE(fs::is_empty(d + "/Update"));
  // Undone twice: nothing changes.
  undo_maps_replacement(root);
  EXPECT_TRUE(fs::exists(d + "/Maps/old.jpg"));
}

// A Maps.old with a file in it blocks the rename of Maps. The begin must then report false and
// take its journal away, or the next start would read of a replacement that never took place.
TEST(MapsReplacement, ABeginThatCannotMoveTheMapsLeavesNoJournal) {
  AppHarness h;
  std::string root = h.app().storage.save_location, d = h.data_dir();
  touch(d + "/Maps/old.jpg");
  touch(d + "/Update/Maps.old/in-the-way.jpg");
  EXPECT_FALSE(begin_maps_replacement(root, 1, 2));
  EXPECT_TRUE(fs::exists(d + "/Maps/old.jpg"));
  EXPECT_FALSE(fs::exists(d + "/Update/replacement.ini"));
}

class UpdateBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "terravo-backup-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and dir_ is
    // taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    root_ = dir_ + "/";
    touch(dir_ + "/Maps/Drawings/0.png", "drawing");
  }
  void TearDown() override { fs::remove_all(dir_); }
  Table catalogue() {
    Table t(11, 3);
    const char* files[] = {"a.jpg", "b.jpg", "c.jpg"};
    const char* notes[] = {"Dog | at 12", "", "Gate\u00B6code"};
    for (int r = 0; r < 3; ++r) {
      t.set(col::file, r, std::string(files[r]));
      t.set(col::notes, r, std::string(notes[r]));
    }
    return t;
  }
  std::string dir_, root_;
};

TEST_F(UpdateBackup, HoldsTheDrawingsTheNotesAndTheCatalogue) {
  std::string backup = keep_update_backup(root_, catalogue());
  ASSERT_FALSE(backup.empty());
  std::string fs_backup = files::to_fs(backup);
  EXPECT_EQ(fs::path(fs_backup).parent_path(), fs::path(dir_ + "/Backups"));
  EXPECT_EQ(fs::path(fs_backup).filename().string().rfind("maps-", 0), 0u);
  std::string text;
  ASSERT_TRUE(files::read_text(backup + "\\Drawings\\0.png", text));
  EXPECT_EQ(text, "drawing");
  ASSERT_TRUE(files::read_text(backup + "\\notes.txt", text));
  // The bar separates the fields, so the one inside a note is dropped: "Dog | at 12" becomes "Dog
  // at 12" with both spaces. Row b.jpg has no notes and gets no line. The literal is split because
  // \xB6 would otherwise take the "c" of "code" as another hex digit.
  EXPECT_EQ(text,
            "a.jpg|Dog  at 12|\r\nc.jpg|Gate\xC2\xB6"
            "code|");
  ASSERT_TRUE(files::read_text(backup + "\\catalogue.txt", text));
  Table kept;
  ASSERT_TRUE(table_read(text, kept));
  EXPECT_EQ(kept, catalogue()) << "every row's notes as they were, \"|\" included";
  EXPECT_FALSE(fs::exists(dir_ + "/Update/backup.partial"));
}

// Four old backups and the new one make five, so 2020 and 2021 must go. The folder with another
// kind of name is neither counted among the three nor removed.
TEST_F(UpdateBackup, KeepsTheThreeNewest) {
  for (const char* old : {"maps-20200101-000000", "maps-20210101-000000", "maps-20220101-000000",
                          "maps-20230101-000000"})
    touch(dir_ + "/Backups/" + old + "/notes.txt");
  touch(dir_ + "/Backups/not-a-backup/keep.txt");
  std::string made = keep_update_backup(root_, catalogue());
  ASSERT_FALSE(made.empty());
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir_ + "/Backups")) left.push_back(e.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared by
  // index.
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0], "maps-20220101-000000");
  EXPECT_EQ(left[1], "maps-20230101-000000");
  EXPECT_EQ(left[2], fs::path(files::to_fs(made)).filename().string());
  EXPECT_EQ(left[3], "not-a-backup");
  // Two in the same second get names of their own.
  std::string again = keep_update_backup(root_, catalogue());
  EXPECT_NE(again, made);
  EXPECT_FALSE(again.empty());
}

// A plain file named Backups stops a folder of that name from being made. The failure shows as an
// empty path, with no partial copy left in Update.
TEST_F(UpdateBackup, LeavesNothingWhenItCannotBeWritten) {
  touch(dir_ + "/Backups", "a file where the folder goes");
  EXPECT_EQ(keep_update_backup(root_, catalogue()), "");
  EXPECT_FALSE(fs::exists(dir_ + "/Update/backup.partial"));
}

}  // namespace
