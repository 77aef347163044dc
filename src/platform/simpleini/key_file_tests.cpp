/*
 * Exercises the key-file store through its public interface: values are written, closed to disk
 * and read back through a second object, or parsed straight from a text with no disk access. Tests
 * that use the disk work in a temporary folder of their own. Write failures come from an injected
 * fault or from a folder that does not exist.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/key_file.h"

namespace {
// mkdtemp replaces the six X characters in place, so it needs a writable string. The destructor
// removes the folder even when an ASSERT leaves the test early.
struct TempDir {
  std::string path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "terravo-kf-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};
}  // namespace

TEST(KeyFile, WritesAndReadsBackNumbersAndTexts) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  {
    auto kf = key_file_new(file);
    kf->write_real("data", "count", 12);
    kf->write_real("data", "ratio", 0.125);
    kf->write_string("data", "path", "  \\tmp\\x\\  ");
    kf->write_string("grids", "table", "{\"a\":\"b = c ; # d\"}");
    ASSERT_TRUE(kf->close());
  }
  bool loaded = false;
  auto kf = key_file_open(file, &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(kf->read_real("data", "count", -1), 12);
  EXPECT_EQ(kf->read_real("data", "ratio", -1), 0.125);
  EXPECT_EQ(kf->read_string("data", "path", ""), "  \\tmp\\x\\  ");
  EXPECT_EQ(kf->read_string("grids", "table", ""), "{\"a\":\"b = c ; # d\"}");
  EXPECT_EQ(kf->read_real("data", "missing", 7), 7);
  EXPECT_EQ(kf->read_string("nosection", "k", "def"), "def");
  // The stored value begins with a quote and two blanks. read_real steps over the quote, but
  // from_chars skips no blanks, so parsing fails and the default 3 comes back.
  EXPECT_EQ(kf->read_real("data", "path", 3), 3) << "a text does not read as a number";
}

TEST(KeyFile, CloseReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  ASSERT_TRUE(files::write_atomic(file, "[data]\nold = 1\n"));
  auto kf = key_file_open(file);
  // This write marks the store unsaved; without it close() would return true and leave the file
  // alone.
  kf->write_real("data", "new", 2);
  ASSERT_TRUE(kf->close());
  std::string text;
  ASSERT_TRUE(files::read_text(file, text));
  EXPECT_NE(text.find("old = 1"), std::string::npos);
  EXPECT_NE(text.find("new = 2"), std::string::npos);
  for (auto& e : std::filesystem::directory_iterator(d.path))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST(KeyFile, AFailedCloseKeepsTheChangesForTheNextClose) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  auto kf = key_file_new(file);
  kf->write_real("data", "count", 3);
  // The fault is used up by the first close. The unsaved mark is cleared only after a successful
  // write, so the second close writes the same entries again.
  files::inject_fault(files::Fault::write, ENOSPC);
  std::error_code ec;
  EXPECT_FALSE(kf->close(ec));
  EXPECT_EQ(ec, std::errc::no_space_on_device);
  EXPECT_TRUE(kf->unsaved());
  EXPECT_TRUE(kf->close(ec));
  EXPECT_FALSE(kf->unsaved());
  EXPECT_EQ(key_file_open(file)->read_real("data", "count", 0), 3);
}

TEST(KeyFile, ATextCutShortBeforeItsClosingQuoteKeepsWhatItHas) {
  // The value starts with a quote but ends in "]", so only its first character is dropped and the
  // inner quotes stay.
  auto kf = key_file_from_text("unused", "[grids]\nt = \"{\"cells\":[[1]\n");
  EXPECT_EQ(kf->read_string("grids", "t", ""), "{\"cells\":[[1]");
}

// A name written in another case is another entry: neither takes the other's value, in a
// section or across sections, and writing one leaves the other as it is.
TEST(KeyFile, NamesThatDifferInCaseOnlyStayApart) {
  auto kf = key_file_from_text("unused",
                               "[grids]\nglobAl.notify_grid = \"theirs\"\n"
                               "global.notify_grid = \"ours\"\n[Grids]\nglobal.notify_grid = 2\n");
  EXPECT_EQ(kf->read_string("grids", "global.notify_grid", ""), "ours");
  EXPECT_EQ(kf->read_string("grids", "globAl.notify_grid", ""), "theirs");
  EXPECT_EQ(kf->read_real("Grids", "global.notify_grid", 0), 2);
  kf->write_string("grids", "global.notify_grid", "new");
  // Parsing the joined text again shows that both spellings also survive a round trip.
  auto again = key_file_from_text("unused", kf->text());
  EXPECT_EQ(again->read_string("grids", "global.notify_grid", ""), "new");
  EXPECT_EQ(again->read_string("grids", "globAl.notify_grid", ""), "theirs");
}

TEST(KeyFile, UnwritableFolderReportsFailure) {
  auto kf = key_file_new("/nonexistent-folder-terravo/store.ini");
  // A change is needed here, since closing an unchanged store succeeds without touching the disk.
  kf->write_real("data", "x", 1);
  EXPECT_FALSE(kf->close());
}
