/*
 * Tests the archive reader end to end: archives are built with libzip in a temporary folder, some
 * have their finished bytes patched, and then extract, unpack_to_new_folder or check runs on them.
 * Results, error texts and files on disk are compared, and a snapshot taken before and after a
 * call shows that a refusal changed nothing. A table of hostile archives feeds two parameterised
 * tests, one for the two unpacking operations and one for check. A second table tests the cleaning
 * of entry names, which needs no folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "file_bytes.h"
#include "platform/archive.h"
#include "platform/zip/entry_name.h"

namespace fs = std::filesystem;

namespace {

// Writes archives with libzip, as a packing tool would; the entries' data lives until close().
class ZipWriter {
 public:
  // ZIP_TRUNCATE drops whatever the file held, so the first entry added gets index 0.
  explicit ZipWriter(const fs::path& path) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  }
  // Does nothing after close(), which leaves zip_ null. A test that ends early frees the handle
  // here and writes no archive.
  ~ZipWriter() {
    if (zip_) zip_discard(zip_);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  zip_int64_t file(const std::string& name, std::string data) {
    data_.push_back(std::move(data));
    // The last argument 0 leaves the buffer in our hands; libzip reads it only in zip_close(), so
    // the string must neither change nor move before then.
    zip_source_t* source = zip_source_buffer(zip_, data_.back().data(), data_.back().size(), 0);
    zip_int64_t index = zip_file_add(zip_, name.c_str(), source, 0);
    EXPECT_GE(index, 0) << name;
    return index;
  }
  void folder(const std::string& name) { EXPECT_GE(zip_dir_add(zip_, name.c_str(), 0), 0); }
  // A stored entry's bytes stand in the archive as they are, so a test can find and patch them in
  // the finished file.
  void store(zip_int64_t index) { zip_set_file_compression(zip_, index, ZIP_CM_STORE, 0); }
  // For Unix entries the upper 16 bits of the external attributes hold the file mode: 0120000 is
  // the type of a symbolic link, 0777 its permissions. The entry's data then serves as the link's
  // target.
  void make_symlink(zip_int64_t index) {
    zip_file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
  }
  void encrypt(zip_int64_t index, zip_uint16_t method) {
    EXPECT_EQ(zip_file_set_encryption(zip_, index, method, "secret"), 0);
  }
  // All writing happens in zip_close(). On success it also frees the handle, so zip_ is set to
  // null to keep the destructor from discarding it a second time.
  void close() {
    EXPECT_EQ(zip_close(zip_), 0);
    zip_ = nullptr;
  }

 private:
  zip_t* zip_ = nullptr;
  // A deque leaves its elements in place when it grows. In a vector, short strings would move
  // along with their inline bytes and the pointers given to libzip would dangle.
  std::deque<std::string> data_;
};

// Reads a little-endian number: the bytes 2A 01 00 00 give 42 + 256 = 298. Each char passes
// through uint8_t because a negative one would fill all the higher bits with ones; the top byte is
// widened to unsigned first so that the shift by 24 cannot reach an int's sign bit.
std::uint32_t get32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// Writes the lowest byte first, so the value 97 in two bytes becomes 61 00. The bytes are
// overwritten in place, which keeps every offset recorded in the archive valid.
void put(std::string& b, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}

// The central directory record of entry `entry` and, through it, the entry's local header.
struct Headers {
  std::size_t central = 0, local = 0;
};

// Counts signatures from the front: entry 0 takes one search, entry 2 takes three. The search also
// runs over the entries' data, so an archive patched this way must not hold these four bytes
// inside a file.
Headers headers_of(const std::string& b, int entry) {
  std::size_t at = 0;
  for (int seen = -1; seen < entry; ++seen) at = b.find(std::string("PK\1\2", 4), at + 1);
  // A central record keeps the position of its local header at offset 42, counted from the start
  // of the archive and therefore usable as an index into b.
  return {at, get32(b, at + 42)};
}

// Makes entry `entry` of an archive declare other sizes in both of its headers.
void declare_sizes(const fs::path& path, int entry, std::uint32_t compressed,
                   std::uint32_t uncompressed) {
  std::string b = read_bytes(path);
  Headers h = headers_of(b, entry);
  // The compressed size is at offset 20 of the central record and 18 of the local header, the
  // uncompressed size four bytes further in each. Both headers get the same claim so that they
  // agree with each other; data and checksum stay as they were.
  put(b, h.central + 20, compressed, 4);
  put(b, h.central + 24, uncompressed, 4);
  put(b, h.local + 18, compressed, 4);
  put(b, h.local + 22, uncompressed, 4);
  write_bytes(path, b);
}

void declare_method(const fs::path& path, int entry, std::uint16_t method) {
  std::string b = read_bytes(path);
  Headers h = headers_of(b, entry);
  // The two-byte method field sits at offset 10 in the central record and at 8 in the local
  // header. Only the claim changes, not the packed data.
  put(b, h.central + 10, method, 2);
  put(b, h.local + 8, method, 2);
  write_bytes(path, b);
}

// Replaces every occurrence of `from` in the archive's bytes by `to`, of the same length.
void replace_text(const fs::path& path, const std::string& from, const std::string& to) {
  std::string b = read_bytes(path);
  // The search covers headers as well as data, so a changed entry name is changed in the local
  // header and in the central record alike. Equal lengths keep all offsets and sizes right.
  for (std::size_t at = b.find(from); at != std::string::npos; at = b.find(from, at + 1))
    b.replace(at, from.size(), to);
  write_bytes(path, b);
}

// Short files as they are, longer ones by size and hash, so that a failure prints readably.
std::string file_summary(const std::string& bytes) {
  bool printable =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c <= '~'; });
  if (bytes.size() <= 40 && printable) return "file \"" + bytes + "\"";
  return "file of " + std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes));
}

// Everything below a folder: files with their bytes, folders, links with their targets.
using Tree = std::map<std::string, std::string>;

// Two equal trees mean the same names, kinds and contents; permissions and times are not recorded.
Tree snapshot(const fs::path& root) {
  Tree tree;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).string();
    // Links are tested first because is_directory() follows them and would report a link to a
    // folder as a folder. The iterator itself does not descend into linked folders.
    if (e.is_symlink())
      tree[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      tree[name] = "folder";
    else
      tree[name] = file_summary(read_bytes(e.path()));
  }
  return tree;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the six X characters, so the pattern must be a
    // modifiable string and root_ can be set only afterwards.
    std::string pattern = (fs::temp_directory_path() / "terravo-zip-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    maps_ = root_ / "Maps";
    zip_ = root_ / "data.zip";
    // Only the path is set here; the folder must not exist, because unpack_to_new_folder refuses
    // one that does.
    update_ = root_ / "Update";
    fs::create_directories(maps_ / "keep");
    write_bytes(maps_ / "old.jpg", "the map as it was");
    // No archive here has an entry of this name, so the file must survive every merge, while
    // "old.jpg" is there to be replaced.
    write_bytes(maps_ / "keep" / "notes.txt", "kept");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The target, the archive and the new folder all lie directly in root_, so listing root_ also
  // shows anything left beside them.
  fs::path root_, maps_, zip_, update_;

  // The map pack most tests unpack: top-level maps, one of them replacing "old.jpg", a sub-folder
  // and an empty folder, names with spaces.
  std::map<std::string, std::string> good_files() const {
    // Tests call this again to get the expected bytes, so noise() must return the same data for
    // the same arguments.
    return {{"map 1.jpg", noise(200'000, 1)},
            {"map 2.png", noise(3'000, 2)},
            {"old.jpg", "the new map"},
            {"sub folder/inner.jpg", noise(70'000, 3)}};
  }
  // The map hands out its files in key order, which makes "sub folder/inner.jpg" entry 3; the
  // empty folder is added last and becomes entry 4. Tests rely on these positions.
  void write_good_archive(const fs::path& path) {
    ZipWriter w(path);
    for (auto& [name, data] : good_files()) w.file(name, data);
    w.folder("empty folder");
    w.close();
  }
};

TEST_F(ArchiveTest, ExtractMergesTheArchiveIntoTheTarget) {
  write_good_archive(zip_);
  archive::Result r = archive::extract(zip_, maps_);
  ASSERT_TRUE(r.ok) << r.error;
  // Four files and the empty folder. "sub folder" has no entry of its own and is not counted,
  // though it has to be created for its file.
  EXPECT_EQ(r.count, 5u);
  ASSERT_EQ(r.entries.size(), 5u);
  EXPECT_EQ(r.entries[3].name, "sub folder/inner.jpg");
  EXPECT_EQ(r.entries[3].size, 70'000u);
  // libzip stores a folder's name with a slash at the end; the result gives it without.
  EXPECT_EQ(r.entries[4].name, "empty folder");
  EXPECT_TRUE(r.entries[4].is_dir);

  for (auto& [name, data] : good_files()) EXPECT_EQ(read_bytes(maps_ / name), data) << name;
  EXPECT_TRUE(fs::is_directory(maps_ / "empty folder"));
  EXPECT_EQ(read_bytes(maps_ / "keep" / "notes.txt"), "kept");
  // The umask can only be read by setting it, so it is put to 0 and restored at once. With a mask
  // of 0027 the mode expected below is 0640.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(maps_ / "map 1.jpg").permissions(), fs::perms(0644 & ~mask));
  // Only the archive and the target remain beside each other: no staging folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(ArchiveTest, LargeEntriesComeOutWholeStoredOrDeflated) {
  std::string photo = noise(5'000'000, 7);
  std::string text(3'000'000, 'a');
  // Every seventh character changes: position 7 becomes 'h', position 28 becomes 'c'. As 7 and 26
  // share no factor, the pattern repeats only after 182 characters, so a misplaced block shows up
  // unless it moved by a multiple of that.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  ZipWriter w(zip_);
  w.store(w.file("photo.jpg", photo));
  w.file("text.txt", text);
  w.close();
  archive::Result r = archive::extract(zip_, maps_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(maps_ / "photo.jpg"), photo);
  EXPECT_EQ(read_bytes(maps_ / "text.txt"), text);
}

// The source lies in the folder being changed, so it has to stay readable until the last entry is
// out.
TEST_F(ArchiveTest, ExtractReadsAnArchiveLyingInsideTheTarget) {
  write_good_archive(maps_ / "data.zip");
  archive::Result r = archive::extract(maps_ / "data.zip", maps_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(maps_ / "map 2.png"), good_files()["map 2.png"]);
}

TEST_F(ArchiveTest, CheckListsTheEntriesAndWritesNothing) {
  write_good_archive(zip_);
  // Taken over root_ and not just maps_, so that a file created beside the target would be noticed
  // too.
  Tree before = snapshot(root_);
  archive::Result r = archive::check(zip_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.count, 5u);
  EXPECT_EQ(r.entries[0].name, "map 1.jpg");
  EXPECT_EQ(snapshot(root_), before);
}

TEST_F(ArchiveTest, UnpackToNewFolderCreatesItWhole) {
  write_good_archive(zip_);
  archive::Result r = archive::unpack_to_new_folder(zip_, update_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.count, 5u);
  for (auto& [name, data] : good_files()) EXPECT_EQ(read_bytes(update_ / name), data) << name;
  // The full mode is checked because a folder made by mkdtemp(), for one, starts as 0700 and would
  // be closed to other users.
  EXPECT_EQ(fs::status(update_).permissions(), fs::perms(0755));
  // The three are the maps, the archive and the new folder; a fourth would be a leftover.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3);
}

TEST_F(ArchiveTest, UnpackToNewFolderRefusesAFolderThatExists) {
  write_good_archive(zip_);
  // Even an empty folder counts as existing and is refused.
  fs::create_directory(update_);
  Tree before = snapshot(root_);
  archive::Result r = archive::unpack_to_new_folder(zip_, update_);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "The map pack could not be unpacked: the folder exists already (" +
                         update_.string() + ")");
  EXPECT_EQ(snapshot(root_), before);
}

// Four signature bytes and 18 zeros make the 22 bytes of an end record without a comment, with all
// its counts and sizes zero. Having nothing to unpack is a success, and the target keeps its
// files.
TEST_F(ArchiveTest, AnArchiveWithoutEntriesGivesACountOfZero) {
  // libzip writes no file for an empty archive; this is the end record alone.
  write_bytes(zip_, std::string("PK\5\6", 4) + std::string(18, '\0'));
  archive::Result r = archive::extract(zip_, maps_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(read_bytes(maps_ / "old.jpg"), "the map as it was");
}

TEST_F(ArchiveTest, AFolderInTheWayUndoesEveryFileAlreadyMoved) {
  // The folder is not empty, so its content would show in the snapshot if it were removed to make
  // room.
  fs::create_directories(maps_ / "b.jpg" / "inside");
  ZipWriter w(zip_);
  // One file replaces an old one and one is new, so undoing has to bring back the old bytes as
  // well as delete the added file; the snapshot covers both.
  w.file("old.jpg", "the new map");
  w.file("a new map.jpg", "new");
  w.file("b.jpg", "a file where the target has a folder");
  w.close();
  Tree before = snapshot(root_);
  archive::Result r = archive::extract(zip_, maps_);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "The map pack could not be unpacked: a folder is in the way of a file (b.jpg)");
  EXPECT_EQ(snapshot(root_), before);
}

TEST_F(ArchiveTest, ExtractCreatesAMissingTarget) {
  write_good_archive(zip_);
  fs::remove_all(maps_);
  archive::Result r = archive::extract(zip_, maps_);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(maps_ / "old.jpg"), "the new map");
}

// A link given as the target itself is followed, unlike a link found inside the target, which the
// next test covers.
TEST_F(ArchiveTest, ExtractFollowsALinkToTheTarget) {
  write_good_archive(zip_);
  fs::create_directory_symlink(maps_, root_ / "Linked maps");
  archive::Result r = archive::extract(zip_, root_ / "Linked maps");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(maps_ / "sub folder" / "inner.jpg"), good_files()["sub folder/inner.jpg"]);
}

TEST_F(ArchiveTest, ALinkInsideTheTargetIsNeverWrittenThrough) {
  fs::create_directory(root_ / "elsewhere");
  // The link bears the name of a folder the archive needs, so following it would put "inner.jpg"
  // into "elsewhere", outside the target.
  fs::create_directory_symlink(root_ / "elsewhere", maps_ / "sub folder");
  write_good_archive(zip_);
  Tree before = snapshot(root_);
  archive::Result r = archive::extract(zip_, maps_);
  // A link counts as a file in the way, even when it leads to a folder.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "The map pack could not be unpacked: a file is in the way of a folder (sub folder)");
  EXPECT_EQ(snapshot(root_), before);
}

TEST_F(ArchiveTest, ANeedBeyondTheFreeSpaceIsRefusedBeforeWriting) {
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(root_.c_str(), &vfs), 0);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes before
  // the multiplication so that the product is computed in 64 bits.
  std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  constexpr std::uint32_t declared = 0xFFFFFFFE;  // the largest size without a ZIP64 record
  // With 100 GB free the division gives 23, so 25 entries claim about 107 GB. One extra entry
  // would already exceed the space; the second leaves room for space freed while the test runs.
  std::uint64_t entries = available / declared + 2;
  // 2000 entries claim about 8.6 TB.
  if (entries > 2000) GTEST_SKIP() << "more free space than a small archive can claim";
  ZipWriter w(zip_);
  // The entries are empty and stored, then declared with equal sizes, so the archive stays tiny
  // and its ratio of one to one does not look like a bomb.
  for (std::uint64_t i = 0; i < entries; ++i) w.store(w.file("part" + std::to_string(i), ""));
  w.close();
  for (std::uint64_t i = 0; i < entries; ++i)
    declare_sizes(zip_, static_cast<int>(i), declared, declared);
  Tree before = snapshot(root_);
  archive::Limits no_total_limit;
  // Under the default limit, three such entries are already refused for their total size, before
  // free space could be the reason.
  no_total_limit.max_total_bytes = UINT64_MAX;
  archive::Result r = archive::extract(zip_, maps_, no_total_limit);
  EXPECT_FALSE(r.ok);
  // rfind() with position 0 can match only at the start, which makes this a prefix test. The
  // figures that follow depend on the disk.
  EXPECT_EQ(r.error.rfind("The map pack could not be unpacked: it unpacks to more than the free "
                          "space (needs ",
                          0),
            0u)
      << r.error;
  EXPECT_EQ(snapshot(root_), before);
}

TEST_F(ArchiveTest, StaleStagingFoldersAreRemovedAndNothingElse) {
  fs::create_directories(root_ / "Maps.staging-ab12CD" / "sub");
  write_bytes(root_ / "Maps.staging-ab12CD" / "sub" / "x.jpg", "left over");
  fs::create_directories(root_ / "Update.staging-Zz9900");
  write_bytes(root_ / "notes.staging-123456", "a file, not a staging folder");
  // This one stays: its suffix has one character, where the two removed folders have six.
  fs::create_directories(root_ / "Maps.staging-1");
  // The name fits the pattern, but the link leads to the maps. Removing through it would delete
  // them, which the last expectation guards against.
  fs::create_directory_symlink(maps_, root_ / "link.staging-abcdef");
  EXPECT_EQ(archive::remove_stale_staging(root_), 2u);
  EXPECT_FALSE(fs::exists(root_ / "Maps.staging-ab12CD"));
  EXPECT_FALSE(fs::exists(root_ / "Update.staging-Zz9900"));
  EXPECT_TRUE(fs::exists(root_ / "notes.staging-123456"));
  EXPECT_TRUE(fs::exists(root_ / "Maps.staging-1"));
  EXPECT_TRUE(fs::is_symlink(root_ / "link.staging-abcdef"));
  EXPECT_EQ(read_bytes(maps_ / "keep" / "notes.txt"), "kept");
}

// Hostile and broken archives: each is refused with its reason by all three operations, and the
// folder that holds the target, the target and the archive stays exactly as it was.
struct HostileCase {
  std::string name;
  // The root is passed in because a case may need an absolute path into the target, known only
  // once the test's folder exists.
  std::function<void(const fs::path& zip, const fs::path& root)> make;
  std::string error;  // "{root}" stands for the test's folder
};

// Lets GoogleTest print the case's name in place of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

// The named file is entry 1. The good file before it shows that a refusal leaves nothing of the
// earlier entries either.
void one_file(const fs::path& zip, const std::string& name) {
  ZipWriter w(zip);
  w.file("good.jpg", "a good map first");
  w.file(name, "escaped");
  w.close();
}

// A mebibyte of zeros deflates to roughly a kilobyte. The true compressed size is read back and
// kept, so only the uncompressed size is false.
void zeros_declared_as(const fs::path& zip, std::uint32_t uncompressed) {
  ZipWriter w(zip);
  w.file("zeros.jpg", std::string(1 << 20, '\0'));
  w.close();
  std::string b = read_bytes(zip);
  std::uint32_t compressed = get32(b, headers_of(b, 0).central + 20);
  declare_sizes(zip, 0, compressed, uncompressed);
}

// Starts the reasons that lie in the archive itself; trouble with the target or the disk is
// reported as "The map pack could not be unpacked" instead.
const std::string refused = "This file is not a map pack: ";

// Each name becomes part of a test's name, so it must be unique and made of letters, digits or
// underscores. The check test also picks out two cases by name, so renaming those means changing
// it as well.
const HostileCase hostile_cases[] = {
    {"ZipSlip", [](auto& zip, auto&) { one_file(zip, "../evil.txt"); },
     refused + "an entry's name leaves its folder (../evil.txt)"},
    {"ZipSlipDeep", [](auto& zip, auto&) { one_file(zip, "sub/../../evil.txt"); },
     refused + "an entry's name leaves its folder (sub/../../evil.txt)"},
    {"BackslashSlip", [](auto& zip, auto&) { one_file(zip, "sub\\..\\..\\evil.txt"); },
     refused + "an entry's name leaves its folder (sub\\..\\..\\evil.txt)"},
    {"AbsolutePath",
     [](auto& zip, auto& root) { one_file(zip, (root / "Maps" / "abs.txt").string()); },
     refused + "an entry's name leaves its folder ({root}/Maps/abs.txt)"},
    {"BackslashRoot", [](auto& zip, auto&) { one_file(zip, "\\evil.txt"); },
     refused + "an entry's name leaves its folder (\\evil.txt)"},
    {"DriveLetter", [](auto& zip, auto&) { one_file(zip, "C:\\evil.txt"); },
     refused + "an entry's name leaves its folder (C:\\evil.txt)"},
    {"NulHidesASlip",
     [](auto& zip, auto&) {
       // libzip takes names as C strings and would stop at a NUL, so a '#' is written and then
       // patched to a NUL of the same length. The explicit 9 keeps that NUL in the std::string. A
       // reader that stops there would see only "safe.jpg".
       one_file(zip, "safe.jpg#/../evil.txt");
       replace_text(zip, "safe.jpg#", std::string("safe.jpg\0", 9));
     },
     refused + "an entry's name leaves its folder (safe.jpg /../evil.txt)"},
    {"Symlink",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.file("good.jpg", "a good map first");
       w.make_symlink(w.file("link.jpg", "../../.."));
       w.close();
     },
     refused + "it holds a symbolic link (link.jpg)"},
    {"TooManyEntries",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       // Counting to 20000 inclusive makes 20,001 entries, one more than is accepted.
       for (int i = 0; i <= 20000; ++i) w.file(std::to_string(i), "");
       w.close();
     },
     refused + "it holds more than 20,000 files"},
    {"Bomb", [](auto& zip, auto&) { zeros_declared_as(zip, 101u << 20); },
     refused + "an entry is compressed suspiciously far (a ZIP bomb)"},
    {"DeclaresLessThanItHolds", [](auto& zip, auto&) { zeros_declared_as(zip, 1000); },
     refused + "it is damaged (a file is longer than it says)"},
    {"OverTheTotalLimit",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       for (int i = 0; i < 3; ++i) w.store(w.file("part" + std::to_string(i), ""));
       w.close();
       // Three times 4,294,967,294 is 12,884,901,882 bytes, over the limit though the archive
       // holds no data. The equal sizes keep the compression ratio from being the reason.
       for (int i = 0; i < 3; ++i) declare_sizes(zip, i, 0xFFFFFFFE, 0xFFFFFFFE);
     },
     refused + "it unpacks to more than 8 GB"},
    {"EncryptedAes",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       // The first entry is readable; a single encrypted one is enough to refuse the whole
       // archive.
       w.file("good.jpg", "a good map first");
       w.encrypt(w.file("secret.jpg", "hidden"), ZIP_EM_AES_256);
       w.close();
     },
     refused + "it is encrypted"},
    {"EncryptedTraditional",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.encrypt(w.file("secret.jpg", "hidden"), ZIP_EM_TRAD_PKWARE);
       w.close();
     },
     refused + "it is encrypted"},
    {"UnknownCompression",
     [](auto& zip, auto&) {
       one_file(zip, "strange.jpg");
       declare_method(zip, 1, 97);
     },
     refused + "it is compressed in a way this app cannot read"},
    {"DuplicateName",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.file("sub/a.jpg", "one");
       // The stored names differ, so libzip accepts both, but both clean to "sub/a.jpg". The
       // message shows the second one as it was stored.
       w.file("sub\\a.jpg", "two");
       w.close();
     },
     refused + "two entries have the same name (sub\\a.jpg)"},
    {"FileWhereAFolderGoes",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.file("a.jpg", "a file");
       // "a.jpg" would have to be a file and a folder at once, which is reported in the same way
       // as a duplicate.
       w.file("a.jpg/b.jpg", "inside a file");
       w.close();
     },
     refused + "two entries have the same name (a.jpg/b.jpg)"},
    {"NotAZipText", [](auto& zip, auto&) { write_bytes(zip, "<html>404 Not Found</html>"); },
     refused + "it is not a ZIP archive"},
    {"NotAZipJpeg",
     [](auto& zip, auto&) { write_bytes(zip, "\xFF\xD8\xFF\xE0\x00\x10JFIF" + noise(5000, 4)); },
     refused + "it is not a ZIP archive"},
    {"EmptyFile", [](auto& zip, auto&) { write_bytes(zip, ""); },
     refused + "it is not a ZIP archive"},
    {"Truncated",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.file("map 1.jpg", noise(40'000, 5));
       w.file("map 2.jpg", noise(40'000, 6));
       w.close();
       std::string b = read_bytes(zip);
       // A ZIP's directory stands at its end and is lost in the cut, while the start still looks
       // like a ZIP. That is why the reason is truncation and not "not a ZIP archive".
       write_bytes(zip, b.substr(0, b.size() / 2));
     },
     refused + "it is damaged (truncated)"},
    {"WrongChecksum",
     [](auto& zip, auto&) {
       ZipWriter w(zip);
       w.store(w.file("map.jpg", "0123456789abcdef"));
       w.close();
       // Changes one byte of the stored data; the sizes still match, so only the checksum gives it
       // away.
       replace_text(zip, "0123456789", "01234X6789");
     },
     refused + "it is damaged (a file's checksum is wrong)"},
};

class HostileArchive : public ArchiveTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  // The table is built before any test has its folder, so the placeholder of six characters is
  // filled in here.
  std::string expected_error() const {
    std::string e = GetParam().error;
    if (auto at = e.find("{root}"); at != std::string::npos) e.replace(at, 6, root_.string());
    return e;
  }
};

TEST_P(HostileArchive, IsRefusedWithItsReasonAndChangesNothing) {
  GetParam().make(zip_, root_);
  // Taken after make(), so the hostile archive is part of what must stay unchanged.
  const Tree before = snapshot(root_);

  archive::Result extracted = archive::extract(zip_, maps_);
  EXPECT_FALSE(extracted.ok);
  EXPECT_EQ(extracted.error, expected_error());
  EXPECT_EQ(snapshot(root_), before);

  archive::Result unpacked = archive::unpack_to_new_folder(zip_, update_);
  EXPECT_FALSE(unpacked.ok);
  EXPECT_EQ(unpacked.error, expected_error());
  EXPECT_EQ(snapshot(root_), before);
}

// check goes by the directory alone, so the two archives whose data contradicts it have to pass,
// and every other case has to fail with the same text as when unpacking.
TEST_P(HostileArchive, IsRefusedByTheCheckWhenTheDirectoryShowsIt) {
  GetParam().make(zip_, root_);
  archive::Result checked = archive::check(zip_);
  // Lies in the data itself only show while unpacking.
  bool shows_in_directory =
      GetParam().name != "DeclaresLessThanItHolds" && GetParam().name != "WrongChecksum";
  EXPECT_EQ(checked.ok, !shows_in_directory);
  if (shows_in_directory) {
    EXPECT_EQ(checked.error, expected_error());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchive, ::testing::ValuesIn(hostile_cases),
                         [](const auto& param_info) { return param_info.param.name; });

struct NameCase {
  const char* label;
  const char* stored;
  const char* path;  // nullptr: refused as leaving its folder
  // Compared only when path is set, since the test returns early for refused names.
  bool is_dir;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.stored; }

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, AreCleanedOrRefused) {
  archive::EntryName n = archive::clean_entry_name(GetParam().stored);
  if (!GetParam().path) {
    EXPECT_EQ(n.problem, archive::EntryName::Problem::leaves_folder);
    return;
  }
  EXPECT_EQ(n.problem, archive::EntryName::Problem::none);
  EXPECT_EQ(n.path, GetParam().path);
  EXPECT_EQ(n.is_dir, GetParam().is_dir);
}

// Backslashes count as separators, and one at the end marks a folder. A part that is exactly ".."
// is refused even in "a/..", which would not leave the folder, while "..map.jpg" is an ordinary
// name. A drive letter matters only at the very start.
const NameCase name_cases[] = {
    {"Plain", "map.jpg", "map.jpg", false},
    {"EmptyAndDotPartsDropped", "a//b/./c.jpg", "a/b/c.jpg", false},
    {"BackslashFolder", "dir\\sub\\", "dir/sub", true},
    {"SlashFolder", "dir/", "dir", true},
    {"DotsInsideAName", "..map.jpg", "..map.jpg", false},
    {"ColonAfterTheFirstPart", "sub/C:x.jpg", "sub/C:x.jpg", false},
    {"ParentAtTheEnd", "a/..", nullptr, false},
    {"ParentWithBackslash", "..\\x", nullptr, false},
    {"Absolute", "/etc/passwd", nullptr, false},
    {"DriveWithoutSeparator", "c:x.jpg", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryNames, ::testing::ValuesIn(name_cases),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

// The parameterised tests run under the suite name Table/EntryNames, so plain tests can use
// EntryNames without a clash.
TEST(EntryNames, WithoutAnyPartAreEmpty) {
  for (const char* stored : {"", "./", ".//."})
    EXPECT_EQ(archive::clean_entry_name(stored).problem, archive::EntryName::Problem::empty)
        << stored;
}

TEST(EntryNames, AreShownWithoutControlCharactersAndCutAtACharacter) {
  EXPECT_EQ(archive::shown_entry_name("a\nb\x7f"), "a?b?");
  // The two bytes after the 59 x's form one UTF-8 character. The expected text drops both, so a
  // cut never leaves half a character behind.
  std::string long_name = std::string(59, 'x') + "\xC3\xA9" + "tail";
  EXPECT_EQ(archive::shown_entry_name(long_name), std::string(59, 'x') + "...");
}

}  // namespace
