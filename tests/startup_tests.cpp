/*
 * Checks what start-up reads from and writes to the store, by running the app, changing its files
 * or keys in between and starting it again. Tests let a frame or two pass after the first start,
 * so that the first run's work is done before they touch anything. They then use relaunch and look
 * at the new app's state, its log or the folder. The stored launch count and the mark that the
 * store was created decide whether a start is treated as a first run or a later one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "settings/settings_state.h"
#include "text/text_state.h"
#include "viewer/viewer_state.h"

namespace fs = std::filesystem;

namespace {

// The caller owns the returned file and works on its own copy of the handle, so a change made
// through it has to be closed before the next start can see it.
std::unique_ptr<KeyFile> store_of(AppHarness& h) {
  store_settle();
  return key_file_open(h.data_dir() + "/game-data.ini");
}

// Stores the count as the last run would have left it. The next start adds one, so a stored 9
// makes that start number 10.
void set_launch_count(AppHarness& h, int n) {
  auto kf = store_of(h);
  kf->write_real("data", "times_game_started", n);
  ASSERT_TRUE(kf->close());
}

bool inbox_has(const App& a, const std::string& id) {
  // Cells are addressed by column, then row; column 0 holds a notice's id and column 1 its title.
  for (int r = 0; r < a.tables.inbox_notices.height(); ++r)
    if (a.tables.inbox_notices.text(0, r) == id) return true;
  return false;
}

}  // namespace

// Fixes the values a first run stores, which differ in places from the defaults used for a key
// that is missing later, as the theme colour shows.
TEST(Startup, FirstRunWritesEveryKeyWithItsFirstRunValue) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  auto kf = store_of(h);
  struct Key {
    const char* section;
    const char* key;
    double value;
  } numbers[] = {
      {"data", "created-00000845", 1},
      {"data", "created", 1},
      {"data", "mapsDownloaded", 0},
      {"data", "downloaded_maps_number", 0},
      {"data", "section_num", 0},
      {"data", "times_game_started", 0},
      {"data", "secretMapsSectionRow", -1},
      {"data", "secretMapsInfoFirstRow", -1},
      {"data", "box_number_width", 8},
      {"data", "showLastOpenedDate", 1},
      {"data", "global.userCol_theme", make_colour(15, 196, 40)},
      {"data", "global.userCol_theme_light", make_colour(146, 248, 164)},
      {"data", "can_display_DNC", 0},
      {"data", "global.lastDrawingColUsed", make_colour(15, 196, 40)},
      {"data", "last_map_number", -1},
      {"data", "gradientView", 0},
      {"data", "gradientCol1", make_colour(15, 196, 40)},
      {"data", "gradientCol2", make_colour(15, 196, 40)},
      {"data", "gradientX1", 351},
      {"data", "mandatory_PIN", 0},
      {"data", "have_set_PIN", 0},
      {"data", "saveMapDrawings", 1},
      {"data", "canSwipeMaps", 1},
      {"data", "usedJSON", 0},
      {"data", "updateID", 0},
      {"msg", "secretDrawRainbow", 0},
      {"msg", "checked_0", -1},
      {"msg", "show_last_used_map", 1},
  };
  for (auto& k : numbers) {
    // The fallback matches no expected value; together with the check for the key's existence it
    // keeps a missing key from passing.
    ASSERT_TRUE(kf->exists(k.section, k.key)) << k.key;
    EXPECT_EQ(kf->read_real(k.section, k.key, -999), k.value) << k.key;
  }
  // This id is not the same on each run as far as the test is concerned, so only its range, 0 to
  // 10000, is checked.
  double id = kf->read_real("data", "my_app_id", -1);
  EXPECT_GE(id, 0);
  EXPECT_LE(id, 10000);
  EXPECT_EQ(kf->read_string("data", "game_version", ""), "3.4.8");
  EXPECT_EQ(kf->read_string("data", "downloaded_maps_path", ""), a.storage.save_location);
  // The fallback is "x" so that an absent key cannot be taken for a stored empty text.
  EXPECT_EQ(kf->read_string("data", "urlJSON", "x"), "");
  EXPECT_EQ(kf->read_string("msg", "last_map_used_name", "x"), "");
  KeyValueMap pin;
  ASSERT_TRUE(map_read(kf->read_string("data", "PIN", ""), pin));
  EXPECT_EQ(cell_text(pin.at("PIN")), "");
  Table t;
  ASSERT_TRUE(table_read(kf->read_string("grids", "global.ds_mapData", ""), t));
  // The stored catalogue has its columns but no rows, although the running app shows four demo
  // rows: those are not saved.
  EXPECT_EQ(t.width(), 11);
  EXPECT_EQ(t.height(), 0);

  // Sections in the order of the first write.
  std::string text = h.store_text();
  // Compares positions in the text. A missing section would be found at npos, the largest value,
  // so it fails where it stands on the left.
  EXPECT_LT(text.find("[data]"), text.find("[msg]"));
  EXPECT_LT(text.find("[msg]"), text.find("[grids]"));
  EXPECT_LT(text.find("created-00000845"), text.find("updateID"));
}

TEST(Startup, FirstRunStateDemoCatalogueAndWelcomeNotice) {
  AppHarness h;
  App& a = h.app();
  EXPECT_EQ(a.input_gate.free, 1);
  EXPECT_EQ(a.map_screen.open, 0);
  EXPECT_EQ(a.state<ViewerState>().painting_on + a.state<ViewerState>().notes_open +
                a.state<ViewerState>().do_not_call_shown,
            0);
  EXPECT_EQ(a.tables.catalogue.height(), 4);
  EXPECT_EQ(a.tables.inbox_notices.height(), 0) << "the welcome notice comes one frame later";
  h.frames(1);
  ASSERT_EQ(a.tables.inbox_notices.height(), 1);
  EXPECT_EQ(a.tables.inbox_notices.text(1, 0), "Welcome");
  EXPECT_EQ(a.tables.inbox_notices.number(4, 0), 0);
  EXPECT_EQ(a.facts.launch_count, 0);
}

TEST(Startup, SecondStartCountsTheLaunchAndAddsNoWelcome) {
  AppHarness h;
  h.frames(3);
  std::string first = h.store_text();
  h.relaunch();
  h.frames(3);
  App& a = h.app();
  EXPECT_EQ(a.facts.launch_count, 1);
  EXPECT_EQ(a.tables.inbox_notices.height(), 1);
  auto kf = store_of(h);
  EXPECT_EQ(kf->read_real("data", "times_game_started", -1), 1);
  // Everything else is as the first run left it.
  auto count_line = [](std::string s) {
    auto p = s.find("times_game_started = ");
    s.erase(p, s.find('\n', p) - p);
    return s;
  };
  EXPECT_EQ(count_line(h.store_text()), count_line(first));
}

// The notices come at starts 10, 50 and 125, one above the stored counts of 9, 49 and 124. The
// cases with 10 and 50 show that they are tied to that one start and are not made up for later.
TEST(Startup, LaunchNoticesAtTheirCounts) {
  struct Case {
    int stored_count;
    const char* id;
    bool added;
  } cases[] = {
      {9, "03", true}, {10, "03", false}, {49, "01", true}, {50, "01", false}, {124, "01", true}};
  for (auto c : cases) {
    AppHarness h;
    h.frames(2);
    set_launch_count(h, c.stored_count);
    h.relaunch();
    h.frames(2);
    EXPECT_EQ(inbox_has(h.app(), c.id), c.added) << c.stored_count;
    // A notice, once added, outlives the next save of another key and the next start.
    store_save_key("data", "box_number_width", 5.0);
    // The count is now past the notice's start, so a notice found after this can only have come
    // from the store.
    h.relaunch();
    h.frames(2);
    EXPECT_EQ(inbox_has(h.app(), c.id), c.added) << c.stored_count << " after a later save";
  }
}

// The rating notice is due at two counts, 50 and 125. The second time its id is already in the
// inbox, so no row is added and the log says so.
TEST(Startup, RatingNoticeIsAddedOnlyOnce) {
  AppHarness h;
  h.frames(2);
  set_launch_count(h, 49);
  h.relaunch();
  h.frames(2);
  int rows = h.app().tables.inbox_notices.height();
  set_launch_count(h, 124);
  h.relaunch();
  h.frames(2);
  EXPECT_EQ(h.app().tables.inbox_notices.height(), rows);
  EXPECT_NE(h.app().log.text.find("Doubled up message"), std::string::npos);
}

TEST(Startup, DeletedStoreStartsAsAFirstRun) {
  AppHarness h;
  h.frames(2);
  // A count of 5 would give 6 at the next start if it survived; the expected 0 shows that it came
  // only from the removed file.
  set_launch_count(h, 5);
  fs::remove(h.data_dir() + "/game-data.ini");
  h.relaunch();
  h.frames(2);
  EXPECT_EQ(h.app().facts.launch_count, 0);
  EXPECT_EQ(h.app().tables.inbox_notices.text(1, 0), "Welcome");
}

// What a download broken off by a crash leaves: the download screen's in "Maps", the updater's
// in the storage root, each as the finished archive or as the part still being written.
struct Leftover {
  const char* name;
  const char* path;  // below the data folder
  friend void PrintTo(const Leftover& l, std::ostream* os) { *os << l.name; }
};

class LeftoverDownload : public ::testing::TestWithParam<Leftover> {};

// No frames run after the relaunch, so the removal has to be part of start-up itself. The map
// beside the leftover shows that only the named archive files go and not the folder's contents.
TEST_P(LeftoverDownload, IsRemovedAtTheNextStart) {
  AppHarness h;
  h.frames(1);
  std::string leftover = h.data_dir() + "/" + GetParam().path;
  std::string map = h.data_dir() + "/Maps/1.jpg";
  ASSERT_TRUE(files::write_atomic(leftover, "partial"));
  ASSERT_TRUE(files::write_atomic(map, "a map"));
  h.relaunch();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(map)) << "nothing else in the folder goes";
}

INSTANTIATE_TEST_SUITE_P(Startup, LeftoverDownload,
                         ::testing::Values(Leftover{"MapsArchive", "Maps/data.zip"},
                                           Leftover{"MapsPart", "Maps/data.zip.part"},
                                           Leftover{"UpdaterArchive", "data.zip"},
                                           Leftover{"UpdaterPart", "data.zip.part"}),
                         [](const auto& p) { return std::string(p.param.name); });

// While mapsDownloaded is 0 the catalogue is the demo, built anew at each start, so a note saved
// in it does not last. InstalledPackSurvivesARestart shows the other side, with the key at 1.
TEST(Startup, DemoNotesAreGoneAfterARestart) {
  AppHarness h;
  h.frames(2);
  save_catalogue_cell(col::notes, 1, std::string("Dog at 12"));
  h.relaunch();
  h.frames(2);
  EXPECT_EQ(h.app().tables.catalogue.text(col::notes, 1), "");
}

// request_restart keeps the same App object, which is why the reference taken before it is still
// used afterwards; only the state inside starts again.
TEST(Startup, ARestartStartsTheSharedAndTheSubsystemsStateAfresh) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  a.state<ViewerState>().painting_on = 1;
  a.state<ViewerState>().notes_open = 1;
  a.state<TextState>().last_keyboard_text = "typed before";
  a.debug.overlay = 1;
  a.request_restart();
  h.frames(2);
  EXPECT_EQ(a.state<ViewerState>().painting_on, 0);
  EXPECT_EQ(a.state<ViewerState>().notes_open, 0);
  EXPECT_EQ(a.state<TextState>().last_keyboard_text, "");
  EXPECT_EQ(a.debug.overlay, 0);
  EXPECT_EQ(a.state<SettingsState>().footer, "TERRAVO  3.4.8");
}

TEST(Startup, InstalledPackSurvivesARestart) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  // The text is split after the escape because a hexadecimal escape takes in as many hex digits as
  // follow, and the B of the next word is one.
  a.tables.catalogue.set(col::notes, 2,
                         std::string("Gate code 4411\xC2\xB6"
                                     "Blue door"));
  save_catalogue();
  store_save_key("data", "mapsDownloaded", 1.0);
  h.relaunch();
  h.frames(2);
  EXPECT_EQ(h.app().facts.maps_downloaded, 1);
  EXPECT_EQ(h.app().tables.catalogue.text(col::notes, 2),
            "Gate code 4411\xC2\xB6"
            "Blue door");
}

TEST(Store, MissingKeysTakeTheirDefaults) {
  AppHarness h;
  h.frames(2);
  std::string text = h.store_text();
  for (const char* key :
       {"global.userCol_theme = ", "global.lastDrawingColUsed = ", "box_number_width = "}) {
    auto p = text.find(key);
    ASSERT_NE(p, std::string::npos);
    // The + 1 removes the line end too, so the key is gone as a whole and leaves no empty line.
    text.erase(p, text.find('\n', p) - p + 1);
  }
  ASSERT_TRUE(files::write_atomic(h.data_dir() + "/game-data.ini", text));
  h.relaunch();
  // Not the first run's 15, 196, 40: a missing key in an existing store has a default of its own.
  EXPECT_EQ(h.app().settings.theme_colour, make_colour(0, 166, 21));
  EXPECT_EQ(h.app().settings.last_brush_colour, 128);
  EXPECT_EQ(h.app().settings.box_number_width, 8);
}

// version_text follows the store, and the footer follows the running program, so the two may
// differ.
TEST(Store, GameVersionKeepsTheFirstRunsVersion) {
  AppHarness h;
  h.frames(2);
  store_save_key("data", "game_version", std::string("3.0.1"));
  h.relaunch();
  EXPECT_EQ(h.app().facts.version_text, "3.0.1");
  EXPECT_EQ(h.app().state<SettingsState>().footer, "TERRAVO  3.4.8");
}

TEST(Store, UninitialisedStoreIsKeptAsideBeforeItIsReplaced) {
  AppHarness h;
  h.frames(2);
  std::string store = h.data_dir() + "/game-data.ini";
  // A first run writes 1 under this key; the 0 makes start-up treat the store as never set up. The
  // extra line lets the test recognise the old contents in the copy.
  std::string old = "[data]\ncreated-00000845 = 0\nnotes = precious\n";
  ASSERT_TRUE(files::write_atomic(store, old));
  h.relaunch();
  h.frames(2);
  int copies = 0;
  for (auto& e : fs::directory_iterator(h.data_dir())) {
    std::string name = e.path().filename().string();
    if (name.rfind("game-data.ini.", 0) == 0 && name.ends_with(".bak")) {
      std::string kept;
      files::read_text(e.path().string(), kept);
      EXPECT_EQ(kept, old);
      ++copies;
    }
  }
  EXPECT_EQ(copies, 1);
  EXPECT_NE(h.app().log.text.find("a copy was kept"), std::string::npos);
  EXPECT_EQ(h.app().facts.launch_count, 0);
}

TEST(Store, UnreadableCatalogueIsReportedAndKeptAside) {
  AppHarness h;
  h.frames(2);
  auto kf = key_file_open(h.data_dir() + "/game-data.ini");
  // With this at 1 the catalogue is taken from the store, so the broken text is really read and
  // the four demo rows do not hide it.
  kf->write_real("data", "mapsDownloaded", 1);
  kf->write_string("grids", "global.ds_mapData", "{\"cells\":[[\"broken");
  ASSERT_TRUE(kf->close());
  h.relaunch();
  App& a = h.app();
  EXPECT_EQ(a.tables.catalogue.height(), 0);
  EXPECT_NE(a.log.text.find("global.ds_mapData: breaks off"), std::string::npos);
  bool copy = false;
  for (auto& e : fs::directory_iterator(h.data_dir()))
    copy = copy || e.path().filename().string().ends_with(".bak");
  EXPECT_TRUE(copy);
}

TEST(Store, NoTemporaryFileIsLeftBehind) {
  AppHarness h;
  h.frames(2);
  save_catalogue();
  // Waits for the save to finish, as a temporary file may rightly exist while one is being
  // written.
  store_settle();
  for (auto& e : fs::directory_iterator(h.data_dir()))
    EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
}
