/*
 * Tests archive::write by reading back what it wrote, through unpack_to_new_folder, check or
 * libzip itself. Each test works in its own temporary folder, which is removed afterwards. A table
 * of unacceptable entry lists runs against a file that is already there, to show that a refused
 * write leaves its bytes alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/archive.h"

namespace fs = std::filesystem;

namespace {

class ArchiveWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "terravo-zipw-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot turn into a test
    // failure.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The method libzip records for an entry.
  int method_of(const fs::path& zip, const std::string& name) {
    int err = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &err);
    // -1 stands for an archive that does not open as well as for a missing entry, and equals
    // neither of the methods the tests expect.
    if (!z) return -1;
    zip_stat_t st;
    int method = zip_stat(z, name.c_str(), 0, &st) == 0 ? st.comp_method : -1;
    zip_discard(z);
    return method;
  }
  fs::path dir;
};

TEST_F(ArchiveWrite, WhatIsWrittenUnpacksToTheSameBytes) {
  std::string photo = noise(300000, 7), text(200000, 'n');
  write_bytes(dir / "photo.jpg", photo);
  fs::path zip = dir / "out.zip";
  // An entry gives its name, a source file, its bytes and whether to compress. The bytes count
  // only when the file path is empty, so "empty.txt" is a real entry of length zero.
  archive::WriteResult w =
      archive::write(zip.string(), {{"notes.txt", "", text, true},
                                    {"Maps/photo.jpg", (dir / "photo.jpg").string(), "", false},
                                    {"Maps/Drawings/0.png", "", "png", true},
                                    {"empty.txt", "", "", true}});
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.count, 4u);
  EXPECT_EQ(method_of(zip, "Maps/photo.jpg"), ZIP_CM_STORE);
  EXPECT_EQ(method_of(zip, "notes.txt"), ZIP_CM_DEFLATE);
  // The limit is 300,000 + 20,000 bytes. The stored photo takes up the first part, so the 200,000
  // bytes of text and all headers must fit into the rest.
  EXPECT_LT(fs::file_size(zip), photo.size() + text.size() / 10) << "the text is compressed";

  archive::Result r = archive::unpack_to_new_folder(zip.string(), (dir / "back").string());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(dir / "back" / "notes.txt"), text);
  EXPECT_EQ(read_bytes(dir / "back" / "Maps" / "photo.jpg"), photo);
  EXPECT_EQ(read_bytes(dir / "back" / "Maps" / "Drawings" / "0.png"), "png");
  EXPECT_EQ(read_bytes(dir / "back" / "empty.txt"), "");
  // Nothing but the archive is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  // The two are "photo.jpg" and "out.zip"; the unpacked folder is not counted. A third would be a
  // temporary file left by the writing.
  EXPECT_EQ(files, 2);
}

TEST_F(ArchiveWrite, ReplacesAnArchiveThatIsThere) {
  fs::path zip = dir / "out.zip";
  ASSERT_TRUE(archive::write(zip.string(), {{"a.txt", "", "first", true}}).ok);
  ASSERT_TRUE(archive::write(zip.string(), {{"b.txt", "", "second", true}}).ok);
  archive::Result r = archive::check(zip.string());
  ASSERT_TRUE(r.ok);
  // A single entry shows that the second write started afresh and did not add to the first
  // archive.
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].name, "b.txt");
}

struct BadCase {
  const char* name;
  std::vector<archive::WriteEntry> entries;
  // A fragment that may occur anywhere in the error text.
  const char* why;
};
// GoogleTest finds this function by its name and argument types and prints the case through it.
[[maybe_unused]] void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ArchiveWriteRefuses : public ArchiveWrite, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ArchiveWriteRefuses, AndLeavesWhatWasThere) {
  fs::path zip = dir / "out.zip";
  // These bytes are no ZIP archive, and the expected reason must still come from the entries.
  write_bytes(zip, "the archive of yesterday");
  archive::WriteResult w = archive::write(zip.string(), GetParam().entries);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.error.find(GetParam().why), std::string::npos) << w.error;
  EXPECT_EQ(read_bytes(zip), "the archive of yesterday");
}

// "./a.txt" would clean to a usable name but is refused all the same: a name must already have the
// exact form it is read back in. The backslash and the trailing slash fail by the same rule.
INSTANTIATE_TEST_SUITE_P(
    Entries, ArchiveWriteRefuses,
    ::testing::Values(
        BadCase{"nothing", {}, "hold nothing"},
        BadCase{"empty_name", {{"", "", "x", true}}, "not a plain relative path"},
        BadCase{"absolute", {{"/etc/passwd", "", "x", true}}, "not a plain relative path"},
        BadCase{"parent", {{"../up.txt", "", "x", true}}, "not a plain relative path"},
        BadCase{"parent_inside", {{"a/../../b.txt", "", "x", true}}, "not a plain relative path"},
        BadCase{"backslash", {{"Maps\\a.jpg", "", "x", true}}, "not a plain relative path"},
        BadCase{"dot_part", {{"./a.txt", "", "x", true}}, "not a plain relative path"},
        BadCase{"drive", {{"C:/a.txt", "", "x", true}}, "not a plain relative path"},
        BadCase{"folder", {{"Maps/", "", "", true}}, "not a plain relative path"},
        BadCase{"twice", {{"a.txt", "", "1", true}, {"a.txt", "", "2", true}}, "used twice"},
        BadCase{"missing_file", {{"a.jpg", "/nonexistent/a.jpg", "", false}}, "cannot read"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ArchiveWrite, AFolderThatIsNotThereIsReported) {
  archive::WriteResult w =
      archive::write((dir / "no" / "such" / "out.zip").string(), {{"a.txt", "", "x", true}});
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.error.empty());
  // Not even the first missing folder may be created.
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
