// The app started on a settings store that is damaged, unreadable, or on a disk that fails: it
// must start, keep the bytes the store held, log one clear line and show the library.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "library/library_grid.h"
#include "platform/files.h"
#include "platform/key_file.h"

namespace fs = std::filesystem;

namespace {

// Read past the injected faults, which are there for the app.
std::string read_bytes(const fs::path& p) {
  // A file that cannot be opened gives an empty string here, not an error.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The prefix ends in a dot, so the store file itself does not match. The order of the result is
// whatever the directory iterator gives, so callers compare counts or search the list.
std::vector<fs::path> entries_ending(const std::string& dir, const std::string& suffix) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.starts_with("game-data.ini.") && name.ends_with(suffix)) out.push_back(e.path());
  }
  return out;
}

// A half-made copy named like "….bak.999999999-2.tmp" ends in ".tmp" and is therefore not counted
// as a copy.
std::vector<fs::path> copies(const std::string& dir) { return entries_ending(dir, ".bak"); }

// Splits the log at newlines. A last line without one is still taken: the end becomes the log's
// size, and the next start then lies past it and ends the loop.
std::vector<std::string> store_log_lines(const App& a) {
  std::vector<std::string> out;
  std::size_t p = 0;
  const std::string& log = a.log.text;
  while (p < log.size()) {
    std::size_t e = log.find('\n', p);
    if (e == std::string::npos) e = log.size();
    std::string line = log.substr(p, e - p);
    if (line.starts_with("Settings store: ")) out.push_back(line);
    p = e + 1;
  }
  return out;
}

int store_notices(const App& a) {
  int n = 0;
  for (int r = 0; r < a.tables.inbox_notices.height(); ++r)
    n += a.tables.inbox_notices.text(1, r) == "Settings could not be read";
  return n;
}

// A small installed pack: three maps in one section, with notes.
void install_pack(App& a) {
  a.tables.catalogue_sections = Table(2, 1);
  a.tables.catalogue_sections.set(0, 0, std::string("Area 1"));
  // This count has to match the number of catalogue rows below whose section is "Area 1".
  a.tables.catalogue_sections.set(1, 0, 3.0);
  a.tables.catalogue = Table(11, 3);
  for (int r = 0; r < 3; ++r) {
    // Fills the whole row with empty text first, so the columns not set below hold a text and not
    // whatever a new cell starts as.
    for (int c = 0; c < 11; ++c) a.tables.catalogue.set(c, r, std::string());
    a.tables.catalogue.set(col::notes, r, "Gate code 44" + std::to_string(r));
    a.tables.catalogue.set(col::label, r, std::to_string(r + 1));
    a.tables.catalogue.set(col::title, r, "Street " + std::to_string(r + 1));
    a.tables.catalogue.set(col::file, r, "street-" + std::to_string(r + 1) + ".jpg");
    a.tables.catalogue.set(col::section, r, std::string("Area 1"));
    a.tables.catalogue.set(col::shown, r, 1.0);
  }
  save_catalogue();
  store_save_table("global.ds_mapSection", a.tables.catalogue_sections);
  store_save_key("data", "mapsDownloaded", 1.0);
  // Waits until the writer has put the saves on disk. The tests edit the file directly after this,
  // and a late write would replace their damage.
  store_settle();
}

std::string store_path(AppHarness& h) { return h.data_dir() + "/game-data.ini"; }

// Edits the file through a key file of its own, behind the back of the running app's store. The
// assertion returns from this helper alone; the calling test goes on after a failure.
void set_key(AppHarness& h, const char* section, const char* key, const std::string& text) {
  auto kf = key_file_open(store_path(h));
  kf->write_string(section, key, text);
  ASSERT_TRUE(kf->close());
}

void set_catalogue(AppHarness& h, const std::string& text) {
  set_key(h, "grids", "global.ds_mapData", text);
}

void write_store(AppHarness& h, const std::string& bytes) {
  ASSERT_TRUE(files::write_atomic(store_path(h), bytes));
}

// The cells are plain texts such as "r0c0" and the JSON is well formed, so the number of columns
// is what the start has to object to.
std::string catalogue_of_width(int width) {
  Table t(width, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < width; ++c) t.set(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
  return table_write(t);
}

// 50 MB of empty rows: far more cells than a table may hold.
std::string huge_catalogue() {
  // One row is 34 bytes, 35 with its comma, so 50 MB takes about 1.43 million rows, or 15.7
  // million cells. The text declares a height of 0, so the excess shows in the rows themselves and
  // not in the declared size.
  std::string row = R"(["","","","","","","","","","",""])";
  std::string text = R"({"cells":[)";
  // The loop stops at 50,000,030 bytes; the last row and the closing part bring that to
  // 50,000,088, so the text fits without growing again.
  text.reserve(50'000'100);
  while (text.size() < 50'000'000) text += row + ",";
  text += row + R"(],"height":0,"width":11})";
  return text;
}

std::string binary_bytes() {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
  // the low eight bits of each number.
  std::mt19937 rng(845);
  std::string s(4096, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// How the bytes the store held before the start survive it.
enum class Kept {
  copy,       // a ".bak" holds exactly those bytes
  untouched,  // the store file still holds exactly those bytes
  whole,      // the store holds the app's whole state (the damage came while it ran)
  nothing     // there was nothing to keep
};

// One row of the suite: the damage to do and what must be seen afterwards. The test body is
// shared, so a new kind of damage needs a new row and, at most, a new Kept value.
struct DamageCase {
  const char* name;
  // Damages the store of a healthy installation (faults it arms stay armed for the start).
  std::function<void(AppHarness&)> damage;
  Kept kept;
  // Matched as a part of the line, so it need not be the full text.
  const char* log;  // what the one log line says
  bool notice;      // whether the user is told through the inbox
  // The damage comes while the app runs, before a save; otherwise before a start.
  bool while_running = false;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStore : public testing::TestWithParam<DamageCase> {
 protected:
  // Faults are armed without naming a harness, so they outlast the app under test. Clearing them
  // here also covers a test that left early through a failed ASSERT and would otherwise pass its
  // faults on to the next one.
  void TearDown() override { files::clear_faults(); }
};

// Both routes start from the same installed pack and meet again at the checks. A case damages the
// store either between two starts or under a running app that then saves; the first route
// remembers the damaged bytes for comparison, the second checks what the app wrote back.
TEST_P(DamagedStore, StartsKeepsWhatItHeldAndLogsOneLine) {
  const DamageCase& c = GetParam();
  AppHarness h;
  h.frames(2);
  install_pack(h.app());
  std::string before;
  if (c.while_running) {
    h.relaunch();
    h.frames(2);
    // Drops what the start logged, so the one line expected below comes from the damage.
    h.app().log.text.clear();
    c.damage(h);
    // This save makes the app touch the file again and find that it is no longer the one it knew.
    store_save_key("data", "box_number_width", 5.0);
  } else {
    files::clear_faults();
    c.damage(h);
    // Taken after the damage and before the start. For cases that arm faults without changing the
    // file, these are the bytes of the healthy store.
    before = read_bytes(store_path(h));
    h.relaunch();
  }
  // The faults stay armed through the start and these frames, since saves can also fail after the
  // start. They are cleared before the checks, which use the file layer themselves.
  h.frames(3);
  files::clear_faults();
  App& a = h.app();

  auto lines = store_log_lines(a);
  // Has to be an ASSERT, because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u) << a.log.text;
  EXPECT_NE(lines[0].find(c.log), std::string::npos) << lines[0];

  switch (c.kept) {
    case Kept::copy: {
      auto kept = copies(h.data_dir());
      ASSERT_EQ(kept.size(), 1u);
      // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which can be 50 MB
      // long.
      EXPECT_TRUE(read_bytes(kept[0]) == before) << "the copy differs from the damaged store";
      break;
    }
    case Kept::untouched:
      EXPECT_TRUE(read_bytes(store_path(h)) == before) << "the store was written over";
      EXPECT_TRUE(copies(h.data_dir()).empty());
      break;
    case Kept::whole: {
      auto kf = key_file_open(store_path(h));
      EXPECT_EQ(kf->read_real("data", store_marker, 0), 1);
      // The value saved after the damage. The marker and the three catalogue rows were not part of
      // that save, so finding them too shows that the app wrote its full state and not the one
      // changed key.
      EXPECT_EQ(kf->read_real("data", "box_number_width", 0), 5);
      Table stored;
      ASSERT_TRUE(table_read(kf->read_string("grids", "global.ds_mapData", ""), stored));
      EXPECT_EQ(stored.height(), 3);
      break;
    }
    case Kept::nothing: EXPECT_TRUE(copies(h.data_dir()).empty()); break;
  }
  EXPECT_TRUE(entries_ending(h.data_dir(), ".tmp").empty()) << "a temporary was left behind";
  EXPECT_EQ(store_notices(a), c.notice ? 1 : 0);

  // The library is up and draws a box for every map it could read.
  auto* lib = a.world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  // Where the catalogue was lost there may be no section to draw, and the pixel check is skipped.
  if (!lib->sections().empty() && lib->sections()[0].count > 0) {
    auto b = lib->box_place(0, 0);
    // Samples a point a third of a box width off the centre on both axes, to meet the fill of the
    // box and not what is drawn in its middle.
    Rgba px = h.pixel(static_cast<int>(b.cx - lib->box_width / 3),
                      static_cast<int>(b.cy + lib->box_width / 3));
    EXPECT_EQ(make_colour(px.r, px.g, px.b), a.settings.theme_colour);
  }

  // The next start on a working disk keeps no second copy of the same damage.
  auto kept_before = copies(h.data_dir()).size();
  h.relaunch();
  h.frames(2);
  // Limited to the copy cases: where the disk refused a copy the first time, this start may be the
  // first that can make one.
  if (c.kept == Kept::copy) {
    EXPECT_EQ(copies(h.data_dir()).size(), kept_before);
  }
  EXPECT_LE(store_notices(h.app()), 1);
}

// The last argument turns the case's name into the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Store, DamagedStore,
    testing::Values(
        DamageCase{"Empty", [](AppHarness& h) { write_store(h, ""); }, Kept::nothing,
                   "the file was empty", false},
        DamageCase{"TruncatedInsideTheCatalogue",
                   [](AppHarness& h) {
                     // Cuts the file just before the title of row 1. The catalogue's JSON loses
                     // its end, and everything stored after it is gone as well.
                     std::string text = h.store_text();
                     std::size_t at = text.find("Street 2");
                     write_store(h, text.substr(0, at));
                   },
                   Kept::copy, "global.ds_mapData: breaks off", true},
        DamageCase{"Binary", [](AppHarness& h) { write_store(h, binary_bytes()); }, Kept::copy,
                   "holds no first-run marker", true},
        DamageCase{"NoFirstRunMarker",
                   [](AppHarness& h) { write_store(h, "[data]\nnotes = precious\n"); }, Kept::copy,
                   "holds no first-run marker", true},
        DamageCase{"WrongCellTypes",
                   [](AppHarness& h) {
                     // Row 0 is sound. Row 1 has two bad cells, a list in column 2 and a null in
                     // column 7; the log is expected to name the first, counting rows and columns
                     // from 0.
                     set_catalogue(h,
                                   R"({"cells":[["","","n","","","1","","Street 1","","Area 1",1],)"
                                   R"(["","",[1,2],"","","2","",null,"","Area 1",1]],)"
                                   R"("height":2,"width":11})");
                   },
                   Kept::copy, "row 1 column 2 is a list", true},
        DamageCase{"FiveColumns", [](AppHarness& h) { set_catalogue(h, catalogue_of_width(5)); },
                   Kept::copy, "has 5 columns where 11 are expected", true},
        DamageCase{"FiftyColumns", [](AppHarness& h) { set_catalogue(h, catalogue_of_width(50)); },
                   Kept::copy, "has 50 columns where 11 are expected", true},
        DamageCase{"DeclaredSizeFarBeyondTheRows",
                   [](AppHarness& h) {
                     // One row of two cells claims 200000 by 10000, which is 2,000 million cells.
                     // The claim has to be refused before memory is set aside for it.
                     set_catalogue(h, R"({"cells":[["a","b"]],"height":200000,"width":10000})");
                   },
                   Kept::copy, "declares 10000 columns", true},
        DamageCase{"FiftyMegabytes", [](AppHarness& h) { set_catalogue(h, huge_catalogue()); },
                   Kept::copy, "more than the 2000000 cells", true},
        DamageCase{"TextThatIsNotUtf8",
                   [](AppHarness& h) {
                     std::string text = h.store_text();
                     std::size_t at = text.find("Street 2");
                     // 0xDF opens a two-byte UTF-8 sequence, but 0x65, the letter "e", cannot
                     // continue one. The "e" is written as an escape because a plain one would be
                     // read as a further hex digit of \xDF. The new text is also 8 bytes, so
                     // nothing else in the file moves.
                     text.replace(at, 8, "Stra\xDF\x65 2");
                     write_store(h, text);
                   },
                   Kept::copy, "row 1 column 7 is a text that cannot be read", true},
        DamageCase{"NanCellsOfAnEarlierWriter",
                   [](AppHarness& h) {
                     std::string text = h.store_text();
                     std::size_t at = text.find("\"Area 1\",1]");
                     // The search text is 11 bytes long and its first match is the end of row 0,
                     // so the null lands in column 10. The section table does not match, as its
                     // row ends in 3.
                     text.replace(at, 11, "\"Area 1\",null]");
                     write_store(h, text);
                   },
                   Kept::copy, "row 0 column 10 is null", true},
        DamageCase{"DamagedPinRecord", [](AppHarness& h) { set_key(h, "data", "PIN", "{\"PIN\""); },
                   Kept::copy, "PIN is not a key-value map", true},
        DamageCase{"UnreadablePermission",
                   [](AppHarness&) { files::inject_fault(files::Fault::read, EACCES); }, Kept::copy,
                   "could not be read (Permission denied); it was moved aside", true},
        DamageCase{"UnreadableInputOutputError",
                   [](AppHarness&) { files::inject_fault(files::Fault::read, EIO); }, Kept::copy,
                   "could not be read (Input/output error)", true},
        DamageCase{"UnreadableTooManyOpenFiles",
                   [](AppHarness&) { files::inject_fault(files::Fault::read, EMFILE); }, Kept::copy,
                   "could not be read (Too many open files)", true},
        DamageCase{"UnreadableOnAReadOnlyFolder",
                   [](AppHarness&) {
                     // A count of -1 keeps a fault armed until it is cleared. With renames and
                     // writes both refused, the store can be neither moved aside nor copied, so it
                     // must stay where it is.
                     files::inject_fault(files::Fault::read, EACCES);
                     files::inject_fault(files::Fault::rename, EROFS, -1);
                     files::inject_fault(files::Fault::write, EROFS, -1);
                   },
                   Kept::untouched, "nor moved aside (Read-only file system)", true},
        DamageCase{"DamagedOnAFullDisk",
                   [](AppHarness& h) {
                     // The damage goes in before the fault is armed; the full disk is meant to
                     // meet the start, not this edit.
                     set_catalogue(h, "{\"cells\":[[\"a\"]],\"height\":1,\"width\":");
                     files::inject_fault(files::Fault::write, ENOSPC, -1);
                   },
                   Kept::untouched, "no copy could be kept (No space left on device)", true},
        DamageCase{"ReadOnlyFolder",
                   [](AppHarness&) {
                     // The store is healthy and readable here and only saving fails, so a log line
                     // is expected but no inbox notice.
                     files::inject_fault(files::Fault::rename, EROFS, -1);
                     files::inject_fault(files::Fault::write, EROFS, -1);
                   },
                   Kept::untouched, "could not be written (Read-only file system)", false},
        DamageCase{"FullDisk",
                   [](AppHarness&) { files::inject_fault(files::Fault::write, ENOSPC, -1); },
                   Kept::untouched, "could not be written (No space left on device)", false},
        DamageCase{"DeletedWhileRunning", [](AppHarness& h) { fs::remove(store_path(h)); },
                   Kept::whole, "changed or removed by something else", false, true},
        DamageCase{"ReplacedWhileRunning",
                   [](AppHarness& h) { write_store(h, "[data]\nother = 1\n"); }, Kept::whole,
                   "changed or removed by something else", false, true}),
    [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

}  // namespace

TEST(StoreDamage, AStoreThatIsAFolderIsMovedAsideWhole) {
  AppHarness h;
  h.frames(2);
  fs::remove(store_path(h));
  fs::create_directory(store_path(h));
  // A file inside the folder shows that the folder was moved with its contents and not replaced by
  // an empty one.
  ASSERT_TRUE(files::write_atomic(store_path(h) + "/inside.txt", "kept"));
  h.relaunch();
  h.frames(2);
  auto kept = copies(h.data_dir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_bytes(kept[0] / "inside.txt"), "kept");
  auto lines = store_log_lines(h.app());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("(Is a directory)"), std::string::npos) << lines[0];
  // A new store file must have taken the place of the folder.
  EXPECT_TRUE(fs::is_regular_file(store_path(h)));
  EXPECT_EQ(store_notices(h.app()), 1);
}

TEST(StoreDamage, ADamagedStoreIsCopiedOnceAndOnlyTheNewestFiveCopiesStay) {
  AppHarness h;
  h.frames(2);
  install_pack(h.app());
  // The number makes the bytes of each damage differ, and the text stops after "width": so the
  // table cannot be parsed. The other keys of the store stay as they were.
  auto damage = [&](int n) {
    set_catalogue(h, "{\"cells\":[[\"damage " + std::to_string(n) + "\"]],\"height\":1,\"width\":");
  };
  // A damaged table left in the store: five starts keep one copy.
  damage(0);
  std::string damaged = h.store_text();
  for (int i = 0; i < 5; ++i) {
    h.relaunch();
    h.frames(1);
  }
  EXPECT_EQ(copies(h.data_dir()).size(), 1u);
  // The same bytes back at every start (a store the app could not rewrite): still one copy.
  for (int i = 0; i < 5; ++i) {
    // Puts back identical bytes, so a second copy would mean the app did not recognise what it had
    // already kept.
    write_store(h, damaged);
    h.relaunch();
    h.frames(1);
  }
  EXPECT_EQ(copies(h.data_dir()).size(), 1u);
  // Seven different damages: the five newest copies stay.
  std::vector<std::string> held;
  for (int n = 1; n <= 7; ++n) {
    damage(n);
    held.push_back(h.store_text());
    h.relaunch();
    h.frames(1);
  }
  auto kept = copies(h.data_dir());
  // Eight different damages, 0 to 7, have been copied by now. With five kept, 0, 1 and 2 must be
  // gone and 3 to 7 remain; the loop below spells out that range and has to follow if the limit
  // changes.
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(store_copies_kept));
  std::vector<std::string> kept_bytes;
  for (auto& p : kept) kept_bytes.push_back(read_bytes(p));
  for (int n = 3; n <= 7; ++n)
    EXPECT_NE(std::find(kept_bytes.begin(), kept_bytes.end(), held[n - 1]), kept_bytes.end())
        << "damage " << n;
}

TEST(StoreDamage, AFailedSaveIsRetriedOnTheNextFrames) {
  AppHarness h;
  h.frames(2);
  // A count of 2 fails the first write and the first retry, and lets the second retry through.
  files::inject_fault(files::Fault::write, ENOSPC, 2);
  store_save_key("data", "box_number_width", 6.0);
  EXPECT_NE(h.store_text().find("box_number_width = 8"), std::string::npos);
  h.frames(1);  // the retry on the next frame fails too
  EXPECT_NE(h.store_text().find("box_number_width = 8"), std::string::npos);
  h.frames(3);  // the next retry, two frames later, finds room
  EXPECT_NE(h.store_text().find("box_number_width = 6"), std::string::npos);
  auto lines = store_log_lines(h.app());
  // One line for the first failure and one for the recovery; the failed retry in between adds
  // none.
  ASSERT_EQ(lines.size(), 2u) << h.app().log.text;
  EXPECT_NE(lines[0].find("No space left on device"), std::string::npos);
  EXPECT_NE(lines[1].find("written after an earlier write failed"), std::string::npos);
  files::clear_faults();
}

TEST(StoreDamage, StaleTemporariesAreRemovedAtStartAndLiveOnesKept) {
  AppHarness h;
  h.frames(1);
  // The number after the store's name is a process id. This one is above the highest id Linux
  // hands out, so its writer cannot be running.
  std::string dead = store_path(h) + ".999999999-1.tmp";
  std::string old_fixed = store_path(h) + ".tmp";
  std::string dead_copy = store_path(h) + ".20250101-000000.bak.999999999-2.tmp";
  // Carries this process's own id. The relaunch happens inside the same process, so the writer
  // still counts as alive.
  std::string live = store_path(h) + "." + std::to_string(::getpid()) + "-999.tmp";
  for (auto& p : {dead, old_fixed, dead_copy, live}) ASSERT_TRUE(files::write_atomic(p, "partial"));
  // No frame is run afterwards: the clearing has to be done by the start itself.
  h.relaunch();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(dead_copy));
  EXPECT_FALSE(fs::exists(old_fixed));
  EXPECT_TRUE(fs::exists(live)) << "a running writer's temporary is left alone";
}

// A real full disk: a small tmpfs holds the data folder. It needs the right to mount, which CI
// may not have; the injected faults above cover the same paths everywhere.
TEST(StoreDamage, ARealFullDiskKeepsTheStoreAndLeavesNoPartialCopy) {
  std::string dir = (fs::temp_directory_path() / "terravo-full-XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on the string holds the real folder name.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
    fs::remove(dir);
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  {
    // The harness lives in this inner block so that the app has ended before the unmount; a file
    // still open on the tmpfs would make that fail as busy.
    HarnessOptions o;
    o.data_dir = dir;
    AppHarness h(o);
    h.frames(2);
    install_pack(h.app());
    set_catalogue(h, "{\"cells\":[[\"a\"]],\"height\":1,\"width\":");
    std::string before = h.store_text();
    {
      std::string filler(4096, 'x');
      std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      // Flushing after every block makes a full disk show at once, through fflush, instead of
      // leaving data in the stream's buffer. The loop ends at the first block that does not fit.
      while (std::fwrite(filler.data(), 1, filler.size(), f) == filler.size() &&
             std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
    h.relaunch();
    h.frames(2);
    // The damaged bytes must still be in place, since there was no room to copy them.
    EXPECT_TRUE(h.store_text() == before);
    EXPECT_TRUE(copies(dir).empty()) << "no partial copy";
    EXPECT_TRUE(entries_ending(dir, ".tmp").empty());
    auto lines = store_log_lines(h.app());
    ASSERT_EQ(lines.size(), 1u) << h.app().log.text;
    EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
  }
  ::umount(dir.c_str());
  // After the unmount this is the bare mount point on the ordinary disk; the filler and the store
  // went with the tmpfs.
  fs::remove_all(dir);
}
