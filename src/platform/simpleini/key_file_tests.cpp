#include <gtest/gtest.h>

#include <algorithm>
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

// Lines of a stored table's size (over 64 KiB) are read past SimpleIni's copy: they must read as
// SimpleIni reads lines, whatever stands around them.
TEST(KeyFile, LongLinesReadAsShortOnesDo) {
  std::string big(70 * 1024, 'x');
  big[10] = '=';
  big[20] = ';';
  auto text_with = [&](const std::string& v) {
    return "[data]\nfirst = 1\n; " + v + "\n[grids]\ntable =   \"" + v + "\"  \t\n# " + v +
           "\nagain = \"" + v + "\"\nagain = \"" + v + "!\"\n[msg]\nlast = \"end\"\n";
  };
  auto kf = key_file_from_text("/nonexistent/store.ini", text_with(big));
  auto small = key_file_from_text("/nonexistent/store.ini", text_with("short = text"));
  EXPECT_EQ(kf->read_real("data", "first", 0), 1);
  EXPECT_EQ(kf->read_string("grids", "table", ""), big);
  EXPECT_EQ(kf->read_string("msg", "last", ""), "end");
  // A repeated key and the comments go as SimpleIni takes them for short lines.
  EXPECT_EQ(kf->read_string("grids", "again", "") == big + "!",
            small->read_string("grids", "again", "") == "short = text!");
  EXPECT_EQ(kf->exists("grids", "#"), small->exists("grids", "#"));
  std::string long_text = kf->text(), short_text = small->text();
  EXPECT_EQ(std::count(long_text.begin(), long_text.end(), '\n'),
            std::count(short_text.begin(), short_text.end(), '\n'));
  // What the key file writes, it reads back as it was.
  auto again = key_file_from_text("/nonexistent/store.ini", kf->text());
  EXPECT_EQ(again->text(), kf->text());
}

// A long line with a carriage return in it ends there, as SimpleIni ends it.
TEST(KeyFile, ALongLineEndsAtACarriageReturn) {
  std::string big(70 * 1024, 'y');
  auto kf = key_file_from_text("/nonexistent/store.ini",
                               "[grids]\ntable = \"" + big + "\"\r\nnext = 2\r\n");
  EXPECT_EQ(kf->read_string("grids", "table", ""), big);
  EXPECT_EQ(kf->read_real("grids", "next", 0), 2);
}

// A large text can be handed over instead of copied; the key then holds nothing until it is
// written again. A small one is read as read_string reads it and stays.
TEST(KeyFile, TakingALargeTextLeavesTheKeyEmptyUntilItIsWritten) {
  std::string big(70 * 1024, 'z');
  auto kf = key_file_from_text("/nonexistent/store.ini",
                               "[grids]\ntable = \"" + big + "\"\nsmall = \"0\"\n");
  EXPECT_EQ(kf->take_string("grids", "small", "def"), "0");
  EXPECT_EQ(kf->read_string("grids", "small", ""), "0");
  EXPECT_EQ(kf->take_string("grids", "missing", "def"), "def");
  EXPECT_EQ(kf->take_string("grids", "table", ""), big);
  EXPECT_EQ(kf->read_string("grids", "table", "gone"), "");
  Table t(1, 1);
  t.set(0, 0, std::string("cell"));
  kf->write_table("grids", "table", t);
  EXPECT_EQ(kf->read_string("grids", "table", ""), table_write(t));
  EXPECT_NE(kf->text().find("table = \"" + table_write(t) + "\"\n"), std::string::npos);
}
