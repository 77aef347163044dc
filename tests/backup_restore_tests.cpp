/*
 * Drives backup_app_data and restore_app_data on temporary folders and compares what lies on disk
 * before and after. make_user_data runs the app harness to fill a data folder; the tests back it
 * up, restore it into a new folder or the same one, and read the result back through tree,
 * store_keys and catalogue_of. Where a restore must be refused, a tree taken beforehand shows that
 * the folder stayed as it was. The last test runs the built binary instead and checks its exit
 * codes and output.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/backup_restore.h"
#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "settings/notes_transfer.h"
#include "settings/pin_record.h"
#include "settings/pin_screen.h"

namespace fs = std::filesystem;

namespace {

// The result of read_text is dropped, so a failed read is not reported here and shows only in the
// text that callers compare.
std::string read(const fs::path& p) {
  std::string s;
  files::read_text(p.string(), s);
  return s;
}

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  // The error_code forms do not throw for a missing root: the iterator starts at its end and the
  // map stays empty.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file()) out[fs::relative(it->path(), root).generic_string()] = read(*it);
  return out;
}

// Every key of the store file with its text, section by section.
std::map<std::string, std::string> store_keys(const fs::path& store) {
  std::map<std::string, std::string> out;
  std::string section;
  std::string text = read(store);
  std::size_t start = 0;
  // A line "mandatory_PIN = 1" under "[data]" becomes the entry "data/mandatory_PIN" with the text
  // "1". Quotes around a value stay in it, and a key met twice keeps its later value.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts: it runs to the end of the text, and start then
    // lies past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() > 2 && line.front() == '[') section = line.substr(1, line.size() - 2);
    std::size_t eq = line.find(" = ");
    if (eq != std::string::npos) out[section + "/" + line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

class TempDir {
 public:
  // mkdtemp writes the unique name over the six X characters in place, so path_ can be taken from
  // tmpl only after the call.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "terravo-backup-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    path_ = tmpl;
  }
  // Uses the error_code form because an exception leaving a destructor would end the test program.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Not copyable: a copy would delete the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  fs::path path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// A data folder in which a pack is installed, notes are written and two maps carry drawings, as
// the app itself leaves it; with `pin`, the pack demands a PIN and this one is set.
void make_user_data(const std::string& dir, const char* pin = nullptr) {
  HarnessOptions o;
  o.data_dir = dir;
  AppHarness h(o);
  h.frames(3);
  App& a = h.app();
  a.tables.catalogue_sections = Table(2, 1);
  a.tables.catalogue_sections.set(0, 0, std::string("Maps"));
  // The second cell is the number of maps in the section and has to match the three catalogue rows
  // made below.
  a.tables.catalogue_sections.set(1, 0, 3.0);
  a.tables.catalogue = Table(a.tables.catalogue_columns, 3);
  const char* names[] = {"north.jpg", "south.jpg", "east.jpg"};
  // The middle note is empty, so three maps give the "2 notes" that the outcome messages name.
  const char* notes[] = {"Ring twice¶Dog", "", "Gate at the back"};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < a.tables.catalogue_columns; ++c)
      a.tables.catalogue.set(c, r, std::string());
    // The image cell holds a full path, which a restore into another folder has to rewrite; the
    // file cell below holds just the name.
    a.tables.catalogue.set(col::image, r, a.storage.maps_folder + names[r]);
    a.tables.catalogue.set(col::file, r, std::string(names[r]));
    a.tables.catalogue.set(col::title, r, std::string(names[r]));
    a.tables.catalogue.set(col::notes, r, std::string(notes[r]));
    a.tables.catalogue.set(col::label, r, std::to_string(r + 1));
    a.tables.catalogue.set(col::section, r, std::string("Maps"));
    a.tables.catalogue.set(col::shown, r, 1.0);
    files::write_atomic(a.storage.maps_folder + names[r], std::string("jpeg bytes of ") + names[r]);
  }
  // Rows 0 and 2 get a drawing and row 1 keeps an empty cell, so both kinds of row go through the
  // backup.
  for (int r : {0, 2}) {
    std::string drawing = a.storage.drawings_folder + std::to_string(r) + ".png";
    files::write_atomic(drawing, "png bytes " + std::to_string(r));
    a.tables.catalogue.set(col::drawing, r, drawing);
  }
  // Comes after the loop above because the drawing paths must be in the table when it is saved.
  save_catalogue();
  store_save_table("global.ds_mapSection", a.tables.catalogue_sections);
  store_save_key("data", "mapsDownloaded", 1.0);
  store_save_key("data", "box_number_width", 5.0);
  store_save_key("data", "global.userCol_theme", static_cast<double>(make_colour(21, 126, 251)));
  if (!pin) return;
  store_save_key("data", "mandatory_PIN", 1.0);
  // ASSERT_TRUE returns from this helper alone, so a calling test runs on after a failure here.
  ASSERT_TRUE(pin_record_save(pin));
  store_settle();
}

// The store's text with the folder it names moved to another.
std::string moved(std::string text, std::string from, std::string to) {
  // The search resumes behind the inserted text. Replacing "/a/" with "/b/a/" would otherwise find
  // the new "/a/" again and never end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// EXPECT_TRUE is used because an ASSERT cannot return from a function with a result; after a
// failure the caller still gets a table and its comparison goes on.
Table catalogue_of(const fs::path& store) {
  Table t;
  EXPECT_TRUE(
      table_read(key_file_open(store.string())->read_string("grids", "global.ds_mapData", ""), t));
  return t;
}

// Writes a folder the way the store names it: absolute, with backslashes and one at the end, so
// "/tmp/w/old-phone" becomes "\tmp\w\old-phone\".
std::string app_form(const fs::path& dir) {
  std::string s = fs::absolute(dir).lexically_normal().string();
  std::replace(s.begin(), s.end(), '/', '\\');
  if (s.back() != '\\') s += '\\';
  return s;
}

TEST(BackupRestore, RestoringIntoAFreshFolderGivesTheSameStoreDrawingsAndNotes) {
  TempDir work;
  std::string from = (work.path() / "old-phone").string(),
              to = (work.path() / "new-phone").string();
  std::string zip = (work.path() / "backup.zip").string();
  make_user_data(from);

  DataOutcome b = backup_app_data(from, zip);
  ASSERT_TRUE(b.ok) << b.message;
  EXPECT_EQ(b.message, "Backed up the settings store, 2 notes, 2 drawings and 3 map images from " +
                           fs::path(from).string() + " to " + zip + ".");
  // The archive carries a readable notes export.
  std::string unpacked = (work.path() / "look").string();
  ASSERT_TRUE(archive::unpack_to_new_folder(zip, unpacked).ok);
  // The map with the empty note is left out of the export, and the line break stands between
  // entries, not after the last one.
  EXPECT_EQ(read(fs::path(unpacked) / "notes.txt"),
            "north.jpg|Ring twice¶Dog|\r\neast.jpg|Gate at the back|");

  DataOutcome r = restore_app_data(to, zip);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "Restored the settings store, 2 notes, 2 drawings and 3 map images from " +
                           zip + " to " + fs::path(to).string() + ".");
  // Paths in a tree are relative to its root, so two data folders compare equal when their files
  // and bytes agree.
  EXPECT_EQ(tree(fs::path(to) / "Maps"), tree(fs::path(from) / "Maps"));
  // The same store, its paths now naming the new folder.
  auto want = store_keys(fs::path(from) / "game-data.ini");
  auto got = store_keys(fs::path(to) / "game-data.ini");
  // Sizes are compared before the loop because got[key] inserts an empty entry for each missing
  // key, which would hide a difference in number.
  EXPECT_EQ(got.size(), want.size());
  for (auto& [key, value] : want) {
    // This value is the text of a whole table, so its paths are replaced cell by cell below and
    // the tables compared instead.
    if (key == "grids/global.ds_mapData") continue;
    EXPECT_EQ(got[key], moved(value, app_form(from), app_form(to))) << key;
  }
  EXPECT_EQ(got["data/downloaded_maps_path"], "\"" + app_form(to) + "\"");
  Table want_maps = catalogue_of(fs::path(from) / "game-data.ini");
  // Row 1 has no drawing; moved finds nothing in the empty text and returns it unchanged.
  for (int row = 0; row < want_maps.height(); ++row)
    for (int c : {col::image, col::drawing})
      want_maps.set(c, row, moved(want_maps.text(c, row), app_form(from), app_form(to)));
  EXPECT_EQ(catalogue_of(fs::path(to) / "game-data.ini"), want_maps);
  EXPECT_TRUE(fs::is_directory(fs::path(to) / "Update"));
  EXPECT_TRUE(tree(to).count("game-data.ini"));
  for (auto& entry : fs::directory_iterator(to))
    EXPECT_EQ(entry.path().filename().string().find(".restore"), std::string::npos)
        << "nothing is left over";

  // The app on the new folder shows the notes and finds the images and drawings.
  HarnessOptions o;
  o.data_dir = to;
  AppHarness h(o);
  h.frames(5);
  App& a = h.app();
  ASSERT_EQ(a.tables.catalogue.height(), 3);
  EXPECT_EQ(a.tables.catalogue.text(col::notes, 0), "Ring twice¶Dog");
  EXPECT_EQ(a.tables.catalogue.text(col::notes, 2), "Gate at the back");
  EXPECT_EQ(a.settings.box_number_width, 5);
  EXPECT_TRUE(files::exists(a.tables.catalogue.text(col::image, 1)));
  EXPECT_TRUE(files::exists(a.tables.catalogue.text(col::drawing, 2)));
  // With position 0, rfind can match at the very start only, so a result of 0 means that the
  // drawing path begins with the new drawings folder.
  EXPECT_EQ(a.tables.catalogue.text(col::drawing, 2).rfind(a.storage.drawings_folder, 0), 0u);
}

// Source and target are one folder, so no path has to change and the store can be compared as raw
// text instead of key by key.
TEST(BackupRestore, RestoringIntoTheSameFolderPutsBackTheStoreByteForByte) {
  TempDir work;
  std::string dir = (work.path() / "data").string(), zip = (work.path() / "b.zip").string();
  make_user_data(dir);
  std::string store_before = read(fs::path(dir) / "game-data.ini");
  auto maps_before = tree(fs::path(dir) / "Maps");
  ASSERT_TRUE(backup_app_data(dir, zip).ok);
  // Later the user loses a drawing and every setting.
  fs::remove(fs::path(dir) / "Maps" / "Drawings" / "0.png");
  // The comparison of the Maps trees at the end fails if this file survives: a restore replaces
  // the folder's content and does not merge into it.
  files::write_atomic((fs::path(dir) / "Maps" / "stray.jpg").string(), "not in the backup");
  files::write_atomic((fs::path(dir) / "game-data.ini").string(), "[data]\n");
  DataOutcome r = restore_app_data(dir, zip);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(read(fs::path(dir) / "game-data.ini"), store_before);
  EXPECT_EQ(tree(fs::path(dir) / "Maps"), maps_before);
}

// Archives that are no backup, each refused with nothing in the data folder changed.
struct RefusedCase {
  const char* name;
  // An empty list stands for a file that is no zip: the test then writes plain text in its place.
  std::vector<std::pair<std::string, std::string>> entries;  // written with libzip as given
  // A piece of the refusal message that tells this reason from the others.
  const char* why;
};
// GoogleTest finds this overload through the parameter's type and prints the case name in failures
// instead of the struct's raw bytes.
[[maybe_unused]] void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& e) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (auto& [name, data] : e) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it no earlier than
    // zip_close, so the strings in e must stay alive and unchanged until then.
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

const std::string good_manifest =
    "[backup]\nformat = \"terravo-backup\"\nversion = 1\nsave_location = \"\\\\x\\\\\"\n";
// Used by cases that should fail for a reason other than the store; the uninitialised case has a
// bare "[data]" line in its place.
const std::string good_store = "[data]\ncreated-00000845 = 1\n[grids]\nglobal.ds_mapData = \"0\"\n";

class RestoreRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RestoreRefuses, ArchivesThatAreNoBackup) {
  TempDir work;
  std::string dir = (work.path() / "data").string(), zip = (work.path() / "x.zip").string();
  make_user_data(dir);
  // The archive is written beside the data folder, not inside it, so it cannot disturb this
  // snapshot.
  auto before = tree(dir);
  if (GetParam().entries.empty())
    files::write_atomic(zip, "this is no archive at all");
  else
    write_zip(zip, GetParam().entries);
  DataOutcome r = restore_app_data(dir, zip);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.rfind("Nothing was restored: " + zip, 0), 0u) << r.message;
  EXPECT_NE(r.message.find(GetParam().why), std::string::npos) << r.message;
  EXPECT_EQ(tree(dir), before);
}

// The lambda at the end turns case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Archives, RestoreRefuses,
    ::testing::Values(
        RefusedCase{"not_a_zip", {}, "cannot be unpacked"},
        RefusedCase{
            "a_map_pack", {{"north.jpg", "jpeg"}, {"south.jpg", "jpeg"}}, "no backup manifest"},
        RefusedCase{
            "a_store_without_manifest", {{"game-data.ini", good_store}}, "no backup manifest"},
        RefusedCase{"a_newer_backup",
                    {{"terravo-backup.ini", "[backup]\nformat = \"terravo-backup\"\nversion = 2\n"},
                     {"game-data.ini", good_store}},
                    "newer version"},
        RefusedCase{"no_store", {{"terravo-backup.ini", good_manifest}}, "settings store"},
        RefusedCase{"an_uninitialised_store",
                    {{"terravo-backup.ini", good_manifest}, {"game-data.ini", "[data]\n"}},
                    "settings store"},
        RefusedCase{"a_foreign_file",
                    {{"terravo-backup.ini", good_manifest},
                     {"game-data.ini", good_store},
                     {"run-me.sh", "#!/bin/sh"}},
                    "a file a backup does not"},
        RefusedCase{"an_entry_leaving_the_folder",
                    {{"terravo-backup.ini", good_manifest},
                     {"game-data.ini", good_store},
                     {"../../escaped.txt", "x"}},
                    "cannot be unpacked"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BackupRestore, ThePinRecordStaysOutAndTheRestoredDeviceAsksForANewPin) {
  TempDir work;
  std::string from = (work.path() / "old-phone").string(),
              to = (work.path() / "new-phone").string();
  std::string zip = (work.path() / "backup.zip").string();
  make_user_data(from, "2468");
  auto before = store_keys(fs::path(from) / "game-data.ini");
  ASSERT_EQ(before["data/have_set_PIN"], "1");
  std::string hash = before["data/PIN"];
  // A missing key would read as an empty string and make the comparisons below meaningless. The
  // length also rules out that the four digits themselves were stored.
  ASSERT_GT(hash.size(), 20u);

  ASSERT_TRUE(backup_app_data(from, zip).ok);
  std::string unpacked = (work.path() / "look").string();
  ASSERT_TRUE(archive::unpack_to_new_folder(zip, unpacked).ok);
  // Encoded Argon2 hashes carry this word in their text, so searching every unpacked file also
  // catches a hash that ended up outside the store.
  for (auto& [name, bytes] : tree(unpacked))
    EXPECT_EQ(bytes.find("argon2"), std::string::npos) << name << " holds a PIN hash";
  auto held = store_keys(fs::path(unpacked) / "game-data.ini");
  EXPECT_EQ(held["data/have_set_PIN"], "0");
  EXPECT_NE(held["data/PIN"], hash);
  // The rest of the store is the same.
  for (auto& [key, value] : before) {
    // These two keys are the ones a backup changes, and both were checked above.
    if (key == "data/PIN" || key == "data/have_set_PIN") continue;
    EXPECT_EQ(held[key], value) << key;
  }
  EXPECT_EQ(store_keys(fs::path(from) / "game-data.ini")["data/PIN"], hash)
      << "the device's own store keeps its PIN";

  ASSERT_TRUE(restore_app_data(to, zip).ok);
  HarnessOptions o;
  o.data_dir = to;
  AppHarness h(o);
  h.frames(10);
  PinScreen* pin = h.app().world.find<PinScreen>();
  ASSERT_NE(pin, nullptr) << "the pack demands a PIN";
  // The restored store holds mandatory_PIN as 1 but have_set_PIN as 0, so the app has to open the
  // setup of a new PIN, not ask for the old one.
  EXPECT_EQ(pin->action_id, "Initial-Setup");
  EXPECT_EQ(h.app().settings.pin_is_set, 0);
  EXPECT_EQ(h.app().tables.catalogue.text(col::notes, 0), "Ring twice¶Dog");
}

// The folder "empty" is never created, so this covers a data folder that does not exist; the
// refusal must not leave an archive behind either.
TEST(BackupRestore, AFolderWithoutDataHasNothingToBackUp) {
  TempDir work;
  DataOutcome b =
      backup_app_data((work.path() / "empty").string(), (work.path() / "b.zip").string());
  EXPECT_FALSE(b.ok);
  EXPECT_NE(b.message.find("There is no app data to back up"), std::string::npos);
  EXPECT_FALSE(fs::exists(work.path() / "b.zip"));
}

// The options, run as a user runs them.
int run(const std::string& args, std::string& output) {
  // The arguments reach the shell unquoted, so the paths in them must hold no blanks or shell
  // characters. Error output is joined in because refusals are looked for in the same text.
  std::string cmd = std::string(TERRAVO_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) output += buf;
  int status = pclose(p);
  // A process ended by a signal has no exit code and gives -1, as does a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BackupRestore, TheOptionsSayWhatTheyDid) {
  TempDir work;
  std::string from = (work.path() / "a").string(), to = (work.path() / "b").string();
  std::string zip = (work.path() / "backup.zip").string();
  make_user_data(from);
  std::string out;
  EXPECT_EQ(run("--data-dir " + from + " --backup " + zip, out), 0) << out;
  EXPECT_NE(out.find("Backed up the settings store, 2 notes, 2 drawings"), std::string::npos)
      << out;
  // run appends to its output, so without clearing, text from an earlier call could satisfy the
  // next check.
  out.clear();
  EXPECT_EQ(run("--data-dir " + to + " --restore " + zip, out), 0) << out;
  EXPECT_NE(out.find("Restored the settings store, 2 notes"), std::string::npos) << out;
  out.clear();
  std::string pack = (work.path() / "pack.zip").string();
  write_zip(pack, {{"north.jpg", "jpeg"}});
  EXPECT_EQ(run("--data-dir " + to + " --restore " + pack, out), 1) << out;
  EXPECT_NE(out.find("terravo: Nothing was restored"), std::string::npos) << out;
  out.clear();
  // Both options at once are a wrong command line, hence 2. The archive is the one refused with 1
  // above, so the code also shows that no restore was tried first.
  EXPECT_EQ(run("--data-dir " + to + " --restore " + pack + " --backup " + zip, out), 2) << out;
}

}  // namespace
