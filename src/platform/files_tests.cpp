/*
 * Runs the atomic write and the whole-file read against real files in a fresh temporary folder per
 * case. Failures of the disk are simulated by arming a fault just before the call under test. The
 * checks then look at the error code, at what the target file holds and, for writes, at whether a
 * temporary was left behind. Armed faults are shared by the whole process, so each case has to end
 * with them cleared, which the folder's destructor does.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the six X characters in this buffer, so it needs a writable string and not
    // a literal.
    std::string t = (fs::temp_directory_path() / "terravo-files-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    // Runs also when an ASSERT leaves the test early, so no fault leaks into the next test.
    files::clear_faults();
    fs::remove_all(path);
  }
};

int temporaries(const std::string& dir) {
  int n = 0;
  // The extension is the part from the last dot on, so "store.ini.12-1.tmp" counts.
  for (auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".tmp";
  return n;
}

}  // namespace

TEST(Files, WritersOnOneFileNeverBreakEachOthersWrites) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  const std::string a(200'000, 'a'), b(200'000, 'b');
  int failures = 0;
  auto writer = [&](const std::string& text, int& failed) {
    for (int i = 0; i < 40; ++i) failed += !files::write_atomic(file, text);
  };
  // Each thread has its own counter, and they are added up only after both joins, so the counting
  // needs no lock.
  int failed_a = 0, failed_b = 0;
  std::thread ta(writer, std::cref(a), std::ref(failed_a));
  std::thread tb(writer, std::cref(b), std::ref(failed_b));
  ta.join();
  tb.join();
  failures = failed_a + failed_b;
  EXPECT_EQ(failures, 0);
  std::string text;
  ASSERT_TRUE(files::read_text(file, text));
  EXPECT_TRUE(text == a || text == b) << "a mix of both writers";
  EXPECT_EQ(temporaries(d.path), 0);
}

TEST(Files, AWriteThatFailsPartWayKeepsTheOldFileAndNamesTheCause) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  ASSERT_TRUE(files::write_atomic(file, "old"));
  // Armed after the first write, which therefore succeeds and provides the old content.
  files::inject_fault(files::Fault::write, ENOSPC);
  std::error_code ec;
  EXPECT_FALSE(files::write_atomic(file, std::string(10'000, 'n'), ec));
  EXPECT_EQ(ec, std::errc::no_space_on_device);
  EXPECT_EQ(ec.message(), "No space left on device");
  std::string text;
  ASSERT_TRUE(files::read_text(file, text));
  EXPECT_EQ(text, "old");
  EXPECT_EQ(temporaries(d.path), 0);
}

// A write is durable only once the file and then its folder are synced: a sync that fails is a
// failed write. Before the rename the old file stays as it was; after it the new content is in
// place but the write still says it failed, so that its caller keeps the data and writes again.
TEST(Files, AWriteWhoseSyncFailsFails) {
  struct Case {
    const char* which;
    int skip;  // syncs that succeed first
    const char* left;
  } cases[] = {{"the file's sync", 0, "old"}, {"the folder's sync", 1, "new"}};
  for (const Case& c : cases) {
    TempDir d;
    std::string file = d.path + "/store.ini";
    ASSERT_TRUE(files::write_atomic(file, "old"));
    // A write syncs twice, first the file and then the folder. Skip 0 therefore hits the file
    // before the rename, and skip 1 lets that pass and hits the folder after it.
    files::inject_fault(files::Fault::sync, EIO, 1, c.skip);
    std::error_code ec;
    EXPECT_FALSE(files::write_atomic(file, "new", ec)) << c.which;
    EXPECT_EQ(ec, std::errc::io_error) << c.which;
    std::string text;
    ASSERT_TRUE(files::read_text(file, text));
    EXPECT_EQ(text, c.left) << c.which;
    EXPECT_EQ(temporaries(d.path), 0) << c.which;
    EXPECT_TRUE(files::write_atomic(file, "again", ec))
        << c.which << ": the fault was for one sync";
  }
}

TEST(Files, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
  TempDir d;
  std::string out = "kept";
  std::error_code ec;
  EXPECT_FALSE(files::read_text(d.path + "/none", out, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // The same string goes through all three failing reads, so the later check for "kept" covers
  // each of them.
  EXPECT_FALSE(files::read_text(d.path, out, ec));
  EXPECT_EQ(ec, std::errc::is_a_directory);
  ASSERT_TRUE(files::write_atomic(d.path + "/f", "x"));
  files::inject_fault(files::Fault::read, EIO);
  EXPECT_FALSE(files::read_text(d.path + "/f", out, ec));
  EXPECT_EQ(ec, std::errc::io_error);
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(files::read_text(d.path + "/f", out, ec)) << "the fault was for one read";
  EXPECT_EQ(out, "x");
}
