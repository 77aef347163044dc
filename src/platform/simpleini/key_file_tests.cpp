#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/key_file.h"

namespace {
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
  EXPECT_EQ(kf->read_real("data", "path", 3), 3) << "a text does not read as a number";
}

TEST(KeyFile, CloseReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDir d;
  std::string file = d.path + "/store.ini";
  ASSERT_TRUE(files::write_atomic(file, "[data]\nold = 1\n"));
  auto kf = key_file_open(file);
  kf->write_real("data", "new", 2);
  ASSERT_TRUE(kf->close());
  std::string text;
  ASSERT_TRUE(files::read_text(file, text));
  EXPECT_NE(text.find("old = 1"), std::string::npos);
  EXPECT_NE(text.find("new = 2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST(KeyFile, UnwritableFolderReportsFailure) {
  auto kf = key_file_new("/nonexistent-folder-terravo/store.ini");
  kf->write_real("data", "x", 1);
  EXPECT_FALSE(kf->close());
}
