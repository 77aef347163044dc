#include "store_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "../platform/files.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  std::string path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "terravo-writer-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file() const { return path + "/game-data.ini"; }
};

std::string read(const std::string& path) {
  std::string s;
  files::read_text(path, s);
  return s;
}

std::vector<long> saves_of(const std::vector<StoreWriter::Outcome>& outcomes) {
  std::vector<long> out;
  for (const auto& o : outcomes) out.push_back(o.save);
  return out;
}

// Bytes handed over while a write runs wait; newer bytes replace them, so that the writes are
// the first save and the newest one, in that order, and the file ends with the newest bytes.
TEST(StoreWriter, BytesWaitingForAWriteAreReplacedByNewerOnesAndWritesKeepTheirOrder) {
  TempDir dir;
  StoreWriter w;
  w.hold();
  EXPECT_EQ(w.save(dir.file(), "first"), 1);
  ASSERT_TRUE(w.wait_until_holding());
  EXPECT_EQ(w.save(dir.file(), "second"), 2);
  EXPECT_EQ(w.save(dir.file(), "third"), 3);
  EXPECT_TRUE(w.busy());
  EXPECT_EQ(read(dir.file()), "") << "a held write reached the disk";
  w.release();
  w.wait();
  EXPECT_FALSE(w.busy());
  EXPECT_EQ(read(dir.file()), "third");
  auto outcomes = w.take_outcomes();
  EXPECT_EQ(saves_of(outcomes), (std::vector<long>{1, 3}));
  for (const auto& o : outcomes) EXPECT_TRUE(o.ok) << o.failure;
  EXPECT_TRUE(w.take_outcomes().empty()) << "outcomes are taken once";
}

// A write that fails reports its cause and leaves the file as it was; the writer goes on with
// the next save, also after it ended its thread.
TEST(StoreWriter, AFailedWriteReportsItsCauseAndTheNextSaveIsWritten) {
  TempDir dir;
  StoreWriter w;
  w.save(dir.file(), "kept");
  w.finish();
  files::inject_fault(files::Fault::write, ENOSPC);
  w.save(dir.file(), "lost");
  w.wait();
  auto failed = w.take_outcomes();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_TRUE(failed[0].ok);
  EXPECT_FALSE(failed[1].ok);
  EXPECT_EQ(failed[1].failure, std::error_code(ENOSPC, std::generic_category()).message());
  EXPECT_EQ(read(dir.file()), "kept");
  w.save(dir.file(), "again");
  w.finish();
  auto later = w.take_outcomes();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_TRUE(later[0].ok);
  EXPECT_EQ(read(dir.file()), "again");
  files::clear_faults();
}

// Before each write the writer checks that the file is as the app last read or wrote it.
struct ElsewhereCase {
  const char* name;
  std::function<void(const std::string& file)> between;  // what happens between two saves
  bool changed_elsewhere;
};

void PrintTo(const ElsewhereCase& c, std::ostream* os) { *os << c.name; }

class StoreWriterStamp : public testing::TestWithParam<ElsewhereCase> {};

TEST_P(StoreWriterStamp, ASecondWriteTellsWhetherSomethingElseTouchedTheFile) {
  const ElsewhereCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(files::write_atomic(dir.file(), "as read"));
  StoreWriter w;
  w.expect(store_file_stamp(dir.file()));
  w.save(dir.file(), "first save");
  w.wait();
  auto first = w.take_outcomes();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].changed_elsewhere) << "the file was as the app read it";
  c.between(dir.file());
  w.save(dir.file(), "second save");
  w.wait();
  auto second = w.take_outcomes();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].changed_elsewhere, c.changed_elsewhere);
  EXPECT_EQ(read(dir.file()), "second save");
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreWriterStamp,
    testing::Values(ElsewhereCase{"Untouched", [](const std::string&) {}, false},
                    ElsewhereCase{"Replaced",
                                  [](const std::string& f) {
                                    ASSERT_TRUE(files::write_atomic(f, "another writer's text"));
                                  },
                                  true},
                    ElsewhereCase{"Removed", [](const std::string& f) { fs::remove(f); }, true}),
    [](const testing::TestParamInfo<ElsewhereCase>& p) { return std::string(p.param.name); });

}  // namespace
