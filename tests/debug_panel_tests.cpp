/*
 * Plays a finger on the demo app and checks the debug panel from its opening presses to the PIN
 * lock and other screen sizes. Presses in the top strip raise the panel's count until it opens, a
 * press on an item then acts on the app, and the tests read the outcome from message boxes,
 * clipboard, log, store and pixels. The panel has to be open before an item is pressed, and the
 * integer prompt up before it is answered. A restart empties the log, so the line "Debug panel
 * opened" tells whether the app is still the same run.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "core/catalogue.h"
#include "core/store.h"
#include "debug_panel_fixture.h"
#include "diagnostics/log_viewer.h"
#include "kept_copies.h"
#include "library/library_grid.h"
#include "online/pack_download_screen.h"
#include "platform/password_hash.h"
#include "screens.h"
#include "settings/pin_screen.h"

namespace fs = std::filesystem;

namespace {

// A catalogue of two maps in the app's text form, as "Save/Load DS_MAP" copies one.
Table two_maps() {
  // Eleven columns by two rows, with cells addressed as column, then row. Each cell first gets an
  // empty string so that none is left unset, and five columns are then filled in, which gives the
  // titles "North 1" and "North 2".
  Table t(11, 2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 11; ++c) t.set(c, r, std::string());
    t.set(col::label, r, std::to_string(r + 1));
    t.set(col::title, r, "North " + std::to_string(r + 1));
    t.set(col::section, r, std::string("Maps"));
    t.set(col::notes, r, std::string("Dog at number 4"));
    t.set(col::shown, r, 1.0);
  }
  return t;
}

// --- Opening ------------------------------------------------------------------------------------

TEST_F(DebugPanelTest, TwentyQuickPressesInTheTopStripOpenIt) {
  // Nineteen presses leave the panel shut with a count of 19. The twentieth opens it and takes the
  // count to 21, not 20, and other tests here rely on 21 as the count of an open panel.
  press_top(19);
  EXPECT_EQ(panel()->state, 0);
  EXPECT_EQ(panel()->tap_count, 19);
  EXPECT_EQ(a().input_gate.free, 1);
  press_top(1);
  EXPECT_EQ(panel()->state, 1);
  EXPECT_EQ(panel()->tap_count, 21);
  // The gate is 1 while the panel is shut and drops to 0 when it opens, so the panel holds the
  // input for itself.
  EXPECT_EQ(a().input_gate.free, 0);
  // The timer must not be running once the panel is open, as the count has to stay at 21.
  EXPECT_FALSE(panel()->armed(DebugPanel::reset_timer));
  // Open, a press anywhere inside the panel is no count: the count stays as it was.
  h.tap(a().screen.w / 2.0f, static_cast<float>(layout_unit_h(80)));
  EXPECT_EQ(panel()->tap_count, 21);
}

TEST_F(DebugPanelTest, PressesOnTheSettingsGearCountToo) {
  // The gear is hit at the left of the banner, halfway down it and below the status bar. The loop
  // taps by hand because press_top always presses in the middle of the screen's width.
  const float gear_x = static_cast<float>(a().screen.settings_icon_padding);
  const float gear_y = static_cast<float>(a().screen.status_bar_h + a().screen.banner_height / 2);
  for (int i = 0; i < DebugPanel::presses_to_open; ++i) h.tap(gear_x, gear_y);
  EXPECT_EQ(panel()->state, 1);
}

TEST_F(DebugPanelTest, OnlyThePressesInTheTopStripCount) {
  // The strip's lower limit is exclusive: a press one pixel above it counts, one exactly on it
  // does not.
  const float strip_end = static_cast<float>(a().screen.banner_height + 10);
  h.tap(100, strip_end - 1);
  EXPECT_EQ(panel()->tap_count, 1);
  h.tap(100, strip_end);
  h.tap(100, static_cast<float>(layout_unit_h(50)));
  EXPECT_EQ(panel()->tap_count, 1);
  // A finger held or lifted in the strip is no new press.
  h.down(0, 100, 20);
  h.frames(5);
  h.move(0, 120, 20);
  h.frames(5);
  h.up(0);
  h.frames(2);
  // Only the touch-down adds to the earlier 1. The held frames, the sideways move and the release
  // add nothing.
  EXPECT_EQ(panel()->tap_count, 2);
}

// A pause between two presses of the twenty, in frames after the release of the nineteenth: a
// second from one press to the next starts the count again.
struct PauseCase {
  const char* name;
  int pause_frames;
  bool opens;
};

// GoogleTest finds this by its name and parameter type and uses it to print a case in its reports;
// without it the struct would be shown as raw bytes.
[[maybe_unused]] void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that DebugPanelTest already has.
class DebugPanelPause : public DebugPanelTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(DebugPanelPause, ASecondsPauseStartsTheCountAgain) {
  const PauseCase& c = GetParam();
  press_top(19);
  // With F frames per second, a pause of F - 3 puts the two presses F - 1 frames apart and the
  // panel opens. A pause of F - 2 puts them exactly F apart, which already starts the count again.
  h.frames(c.pause_frames);
  press_top(1);
  EXPECT_EQ(panel()->state == 1, c.opens);
  // After too long a pause the last press is the first of a new count, hence 1 and not 0.
  EXPECT_EQ(panel()->tap_count, c.opens ? 21 : 1);
}

// A tap takes two frames, so the press after a pause of N frames comes N + 2 frames after the
// last one.
INSTANTIATE_TEST_SUITE_P(All, DebugPanelPause,
                         ::testing::Values(PauseCase{"no_pause", 0, true},
                                           PauseCase{"just_under_a_second",
                                                     App::frames_per_second - 3, true},
                                           PauseCase{"a_second", App::frames_per_second - 2, false},
                                           PauseCase{"longer", 3 * App::frames_per_second, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DebugPanelTest, TheCountIsDrawnFromTheEighteenthPressOn) {
  // Black ink where the count stands, in the banner left of the inbox badge.
  auto count_ink = [&] {
    const App& a = h.app();
    // The measured area is 60 by 40 pixels, its right edge two icon paddings in from the screen's
    // edge and its middle on the banner's middle line.
    int right = static_cast<int>(a.screen.w - 2 * a.screen.settings_icon_padding);
    int mid = static_cast<int>(a.screen.status_bar_h + a.screen.banner_height / 2);
    return black_ink(right - 60, mid - 20, right, mid + 20);
  };
  // The banner may hold dark pixels of its own here, so the later counts are compared with this
  // one and not with zero.
  const int before = count_ink();
  press_top(17);
  EXPECT_EQ(count_ink(), before);
  press_top(1);
  EXPECT_GT(count_ink(), before + 20);
  // Open, the count stays, over the darkened screen.
  press_top(2);
  ASSERT_EQ(panel()->state, 1);
  EXPECT_GT(count_ink(), before + 20);
}

// --- Drawing and closing ------------------------------------------------------------------------

TEST_F(DebugPanelTest, TheOpenPanelIsDarkRedOverTheDarkenedScreen) {
  const int ox = static_cast<int>(layout_unit_w(5)), oy = static_cast<int>(layout_unit_h(50));
  // Taken before the panel opens, since the darkened colour is checked against this one: a channel
  // of 200 should become 100, give or take 1 for rounding.
  const Rgba plain = h.pixel(ox, oy);
  open_panel();
  h.frames(1);
  // The panel's red between two labels, and the screen around it darkened by half.
  Rgba inside = h.pixel(static_cast<int>(layout_unit_w(12)), static_cast<int>(layout_unit_h(80)));
  // The red is compared exactly, so nothing of the library may show through the panel.
  EXPECT_EQ(inside.r, 128);
  EXPECT_EQ(inside.g, 0);
  EXPECT_EQ(inside.b, 0);
  Rgba outside = h.pixel(ox, oy);
  EXPECT_NEAR(outside.r, plain.r / 2, 1);
  EXPECT_NEAR(outside.g, plain.g / 2, 1);
  EXPECT_NEAR(outside.b, plain.b / 2, 1);
  // Every label is drawn in white on its line, the title in orange.
  for (const auto& m : DebugPanel::menu) {
    // One row of pixels is read across the label's line, from 15 to 85 percent of the width. More
    // than five near-white pixels count as text, whatever the label says.
    int white = 0;
    int y = static_cast<int>(layout_unit_h(m.drawn_at));
    for (int x = static_cast<int>(layout_unit_w(15)); x < layout_unit_w(85); ++x) {
      Rgba p = h.pixel(x, y);
      if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
    }
    EXPECT_GT(white, 5) << m.label;
  }
  int orange = 0;
  for (int x = static_cast<int>(layout_unit_w(15)); x < layout_unit_w(85); ++x) {
    Rgba p = h.pixel(x, static_cast<int>(layout_unit_h(13)));
    // The bounds on green and blue keep white text out of the count, as white is high in all three
    // channels.
    if (p.r > 240 && p.g > 140 && p.g < 180 && p.b < 90) ++orange;
  }
  EXPECT_GT(orange, 5);
}

// Where a press on the open panel lands, and whether the panel is still open after it.
struct PressCase {
  const char* name;
  double x, y;  // percent of the screen
  bool stays_open;
};

[[maybe_unused]] void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class DebugPanelPress : public DebugPanelTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(DebugPanelPress, APressOutsideClosesIt) {
  const PressCase& c = GetParam();
  open_panel();
  // Counted after opening, so that only what the tested press causes can make a difference.
  const std::size_t shown = messages().size();
  const int debug = a().debug.overlay;
  h.tap(static_cast<float>(layout_unit_w(c.x)), static_cast<float>(layout_unit_h(c.y)));
  EXPECT_EQ(panel()->state == 1, c.stays_open);
  EXPECT_EQ(a().input_gate.free, c.stays_open ? 0 : 1);
  // Closing clears the count, while a press that leaves the panel open does not touch it.
  EXPECT_EQ(panel()->tap_count, c.stays_open ? 21 : 0);
  // Nothing else happened.
  EXPECT_EQ(messages().size(), shown);
  EXPECT_EQ(a().debug.overlay, debug);
  EXPECT_FALSE(a().world.exists<LogViewer>());
  EXPECT_EQ(prompt(), nullptr);
}

// The points at 5 and 95 percent across and at 3 and 95 percent down lie outside the panel; the
// one at 10 percent across is still inside. That one is level with an item yet must not set it
// off, and the other inner points lie between or below the items.
INSTANTIATE_TEST_SUITE_P(
    All, DebugPanelPress,
    ::testing::Values(PressCase{"in_the_top_strip", 50, 3, false},
                      PressCase{"left_of_it", 5, 50, false},
                      PressCase{"right_of_it", 95, 50, false}, PressCase{"below_it", 50, 95, false},
                      PressCase{"between_two_items", 50, 25, true},
                      PressCase{"under_the_last_item", 50, 75, true},
                      PressCase{"on_the_panel_edge_beside_an_item", 10, 37, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DebugPanelTest, ClosedItCountsAgainFromNothing) {
  open_panel();
  h.tap(a().screen.w / 2.0f, 10);
  ASSERT_EQ(panel()->state, 0);
  // The closing press was not the first of the next twenty.
  EXPECT_EQ(panel()->tap_count, 0);
  // Had the closing press counted, the nineteenth of these would open the panel and the twentieth,
  // landing in the strip outside it, would shut it again.
  press_top(20);
  EXPECT_EQ(panel()->state, 1);
}

// --- The items ----------------------------------------------------------------------------------

TEST_F(DebugPanelTest, ShowInfoListsTheDeviceFacts) {
  open_panel();
  press_item(DebugPanel::Item::show_info);
  // The expected system version is asked of the machine running the test, so the text matches on
  // any kernel.
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(last_message(),
            "Show Info\n"
            "Display size = 540 x 960\n"
            "Room size: 540 x 960\n"
            "  \n"
            "Status bar height: " +
                std::to_string(static_cast<int>(a().screen.status_bar_h)) +
                "\n"
                "Connected to net: 0\n"
                "os_device: desktop\n"
                "os_version: " +
                u.release +
                "\n"
                "global.version_num: 3.4.8\n"
                "Times app opened: 0");
  EXPECT_EQ(panel()->state, 1);
}

// The first launch reads 0, so two relaunches read 2. The panel is looked up after them, in the
// world of the app then running.
TEST_F(DebugPanelTest, ShowInfoCountsTheLaunches) {
  h.relaunch();
  h.frames(3);
  h.relaunch();
  h.frames(3);
  open_panel();
  press_item(DebugPanel::Item::show_info);
  EXPECT_NE(last_message().find("\nTimes app opened: 2"), std::string::npos) << last_message();
}

TEST_F(DebugPanelTest, ViewLogShowsTheNewestLinesAtTheBottomAndRemovesThemAgain) {
  open_panel();
  // The panel closed again, so that the log is read on the plain library.
  h.tap(a().screen.w / 2.0f, 10);
  // The dark pixels of the plain library in the right half near the bottom, to be compared with
  // the same area once the log lies over it.
  const int plain =
      black_ink(a().screen.w / 2, a().screen.h - 60, a().screen.w - 20, a().screen.h - 20);
  open_panel();
  press_item(DebugPanel::Item::view_log);
  EXPECT_TRUE(a().world.exists<LogViewer>());
  h.tap(a().screen.w / 2.0f, 10);
  ASSERT_EQ(panel()->state, 0);
  // Written while the viewer is already up, so the check also shows that it draws lines added
  // later.
  log_line("The newest line of the log, drawn last");
  h.frames(1);
  EXPECT_GT(black_ink(a().screen.w / 2, a().screen.h - 60, a().screen.w - 20, a().screen.h - 20),
            plain + 100);
  // Nothing is drawn right of the 20-pixel margin.
  EXPECT_EQ(black_ink(a().screen.w - 18, a().screen.h - 60, a().screen.w, a().screen.h), 0);
  // The viewer stays while the panel is shut; "View log" again removes it.
  open_panel();
  press_item(DebugPanel::Item::view_log);
  EXPECT_FALSE(a().world.exists<LogViewer>());
}

// The log's page, open on its own, takes the touches that land on it: "Load maps" under it does
// not open the download screen; the debug panel still opens over the page and its tap outside
// still closes it, and with the log gone "Load maps" answers again.
TEST_F(DebugPanelTest, TheLogsPageTakesTheTouchesOfWhatItCovers) {
  open_panel();
  press_item(DebugPanel::Item::view_log);
  h.tap(a().screen.w / 2.0f, 10);
  ASSERT_EQ(panel()->state, 0);
  // Enough lines to fill the page, so that it lies over "Load maps" when that is pressed.
  for (int i = 0; i < 200; ++i) log_line("Line " + std::to_string(i) + " of the log");
  h.frames(1);
  auto* lib = a().world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  auto load_x = static_cast<float>(lib->load_x), load_y = static_cast<float>(lib->load_y);
  h.tap(load_x, load_y);
  // Time for the download screen to come up if the press had got through. The closing check waits
  // just as long, which gives this absence its meaning.
  h.frames(30);
  EXPECT_FALSE(downloader_exists());
  open_panel();
  press_item(DebugPanel::Item::view_log);
  EXPECT_FALSE(a().world.exists<LogViewer>());
  h.tap(a().screen.w / 2.0f, 10);
  ASSERT_EQ(panel()->state, 0);
  // The same point as before, which proves that the first press was aimed at the button and was
  // stopped by the log's page.
  h.tap(load_x, load_y);
  h.frames(30);
  EXPECT_TRUE(downloader_exists());
}

TEST_F(DebugPanelTest, ViewLogDrawsAFullLogInAFrame) {
  for (int i = 0; i < 20000; ++i)
    log_line("Line " + std::to_string(i) + " of a long run of the app");
  // Created directly and not through the panel, so that the single frame below has to draw the
  // whole log at once.
  a().world.create<LogViewer>();
  h.frames(1);
  EXPECT_GT(black_ink(a().screen.w / 2, 40, a().screen.w - 20, a().screen.h - 20), 1000);
}

TEST_F(DebugPanelTest, SwitchDebugModeTurnsTheOverlaysOnAndOff) {
  open_panel();
  press_item(DebugPanel::Item::switch_debug);
  EXPECT_EQ(a().debug.overlay, 1);
  h.tap(a().screen.w / 2.0f, 10);
  // The library follows: its table view is drawn where the finger is.
  auto held_ink = [&] {
    // The finger must still be down while the pixels are counted, as the table view is drawn only
    // beside a finger. The area begins at the finger and reaches 200 pixels right and 120 down;
    // the release afterwards lets the next call start from the same state.
    h.down(0, 60, static_cast<float>(layout_unit_h(70)));
    h.frames(2);
    int ink = black_ink(60, static_cast<int>(layout_unit_h(70)), 260,
                        static_cast<int>(layout_unit_h(70)) + 120);
    h.up(0);
    h.frames(2);
    return ink;
  };
  const int with_debug = held_ink();
  open_panel();
  press_item(DebugPanel::Item::switch_debug);
  EXPECT_EQ(a().debug.overlay, 0);
  h.tap(a().screen.w / 2.0f, 10);
  // This second measurement runs with the overlay off and the panel shut, so the difference is the
  // table view's own ink.
  EXPECT_GT(with_debug, held_ink() + 50);
}

TEST_F(DebugPanelTest, CopyLogWritesEveryLineBreakAsFourCharacters) {
  open_panel();
  log_line("first");
  log_line("second");
  // Kept before the press, so that a line logged by the press itself cannot enter the comparison.
  const std::string log = a().log.text;
  press_item(DebugPanel::Item::copy_log);
  const std::string clip = a().sys().clipboard_get();
  EXPECT_EQ(clip, log_for_clipboard(log));
  // The break stands in front of each logged line and none follows the last, as the next check
  // confirms.
  EXPECT_NE(clip.find("\n\r\n\rfirst\n\r\n\rsecond"), std::string::npos);
  EXPECT_EQ(clip.find("second\n"), std::string::npos);
  EXPECT_EQ(last_message(), "Copy Log\nLog copied to clipboard");
}

TEST(DebugPanelLogForm, LineBreaks) {
  EXPECT_EQ(log_for_clipboard(""), "");
  // Each line break is replaced on its own: the two in a row between "a" and "b" become eight
  // characters.
  EXPECT_EQ(log_for_clipboard("\na\n\nb"), "\n\r\n\ra\n\r\n\r\n\r\n\rb");
}

TEST_F(DebugPanelTest, SaveCopiesTheCatalogueThroughTheIntegerPrompt) {
  open_panel();
  press_item(DebugPanel::Item::save_load);
  ASSERT_NE(prompt(), nullptr);
  EXPECT_EQ(prompt()->text, "Save or Load. Enter 0 to save, 1 to load.");
  EXPECT_EQ(prompt()->default_value, 0);
  const std::string store_before = h.store_text();
  // "Ok" on the prompt lies in the band of "RESET ALL": the panel leaves it to the prompt.
  answer_prompt(0);
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(a().sys().clipboard_get(), table_write(a().tables.catalogue));
  EXPECT_EQ(last_message(), "Save/Load DS_MAP\nCopied ds_mapData to clipboard");
  // Gives a restart or a reset the frames to take effect before the store is compared.
  h.frames(2);
  EXPECT_EQ(h.store_text(), store_before);
  EXPECT_TRUE(logged("Debug panel opened")) << "the app restarted";
  EXPECT_EQ(panel()->state, 1);
}

TEST_F(DebugPanelTest, ANumberOtherThanZeroOrOneDoesNothing) {
  a().sys().clipboard_set("before");
  open_panel();
  press_item(DebugPanel::Item::save_load);
  // Counted with the prompt already up, so that a message caused by the answer would show as a
  // difference.
  const std::size_t shown = messages().size();
  answer_prompt(2);
  EXPECT_EQ(a().sys().clipboard_get(), "before");
  EXPECT_EQ(messages().size(), shown);
  EXPECT_TRUE(logged("Debug panel opened"));
}

TEST_F(DebugPanelTest, CancelOnTheSaveOrLoadPromptDoesNothing) {
  a().sys().clipboard_set("before");
  open_panel();
  press_item(DebugPanel::Item::save_load);
  ASSERT_NE(prompt(), nullptr);
  const std::size_t shown = messages().size();
  const std::string store_before = h.store_text();
  // This is "Cancel", on the same line as the "Ok" that answer_prompt presses, but at 30 percent
  // of the width where "Ok" is at 70.
  h.tap(static_cast<float>(layout_unit_w(30)), static_cast<float>(layout_unit_h(58.5)));
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(a().sys().clipboard_get(), "before");
  EXPECT_EQ(messages().size(), shown);
  h.frames(2);
  EXPECT_EQ(h.store_text(), store_before);
}

// The catalogue of a pack, so that a restart keeps the loaded one instead of the demo maps.
class DebugPanelLoad : public DebugPanelTest {
 protected:
  // Replaces the base SetUp instead of adding to it. The key has to be in the store before the
  // relaunch, so that the new run finds it as it starts.
  void SetUp() override {
    store_save_key("data", "mapsDownloaded", 1.0);
    h.relaunch();
    h.frames(3);
  }
  // The clipboard is filled first because the answer makes the app read it. One "+" takes the
  // prompt from 0 to 1, which means load.
  void load_from_clipboard(const std::string& text) {
    a().sys().clipboard_set(text);
    open_panel();
    press_item(DebugPanel::Item::save_load);
    answer_prompt(1);
  }
};

TEST_F(DebugPanelLoad, ACatalogueReplacesTheOldOneIsSavedAndRestartsTheApp) {
  const Table loaded = two_maps();
  load_from_clipboard(table_write(loaded));
  auto shown = messages();
  // Stops the test when there are fewer than two messages; the index size() - 2 would otherwise
  // wrap round to a huge number.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2], "Save/Load DS_MAP\nLoading ds_mapData from clipboard..");
  EXPECT_EQ(shown.back(), "Save/Load DS_MAP\nOverwritten data. Restarting..");
  h.frames(3);
  EXPECT_FALSE(logged("Debug panel opened")) << "no restart";
  EXPECT_EQ(a().tables.catalogue, loaded);
  // The store is read separately from the running app, and its text is parsed so that tables are
  // compared and not spellings.
  Table stored;
  ASSERT_TRUE(table_read(store_open().read_string("grids", "global.ds_mapData", ""), stored));
  EXPECT_EQ(stored, loaded);
}

// A clipboard text that is no catalogue, and why.
struct RefusedCase {
  const char* name;
  std::string text;
};

[[maybe_unused]] void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Built on the load fixture, so that a refused text meets the same stored state as an accepted
// one.
class DebugPanelRefused : public DebugPanelLoad,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DebugPanelRefused, ChangesNothingAndSaysWhy) {
  const Table before = a().tables.catalogue;
  const std::string store_before = h.store_text();
  load_from_clipboard(GetParam().text);
  EXPECT_EQ(last_message(), "Save/Load DS_MAP\nThe clipboard does not hold a catalogue");
  // As many frames as the accepted load is given to restart, so a wrongly started restart would
  // show here too.
  h.frames(3);
  EXPECT_TRUE(logged("Debug panel opened")) << "the app restarted";
  EXPECT_EQ(a().tables.catalogue, before);
  EXPECT_EQ(h.store_text(), store_before);
}

// Proper table text that is one column short of the eleven a catalogue has, so it must be refused
// for its shape and not for its form.
std::string ten_columns() {
  Table t(10, 1);
  t.set(0, 0, std::string("map.jpg"));
  return table_write(t);
}

// Some texts are no table at all or break off after 60 characters. Others are well formed but hold
// the wrong thing: too few columns, no rows, or a key-value map.
INSTANTIATE_TEST_SUITE_P(
    All, DebugPanelRefused,
    ::testing::Values(RefusedCase{"empty", ""}, RefusedCase{"blanks", " \n "},
                      RefusedCase{"plain_text", "Dog at number 4"},
                      RefusedCase{"cut_short", table_write(two_maps()).substr(0, 60)},
                      RefusedCase{"ten_columns", ten_columns()},
                      RefusedCase{"no_rows", table_write(Table(11, 0))},
                      RefusedCase{"a_key_value_map", map_write({{"PIN", std::string("1")}})},
                      RefusedCase{"a_number", "11"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DebugPanelLoad, AFailedSaveKeepsTheOldCatalogueAndSaysSo) {
  const Table before = a().tables.catalogue;
  // A folder where the store file was: the store cannot be written.
  const fs::path store = fs::path(h.data_dir()) / "game-data.ini";
  // The file has to go first, as a directory cannot be created over it.
  fs::remove(store);
  fs::create_directory(store);
  load_from_clipboard(table_write(two_maps()));
  EXPECT_EQ(last_message(), "Save/Load DS_MAP\nCould not save the catalogue; nothing was changed");
  h.frames(3);
  EXPECT_TRUE(logged("Debug panel opened")) << "the app restarted";
  EXPECT_EQ(a().tables.catalogue, before);
  // Removes the empty folder, so that the store's path is free again when the test ends.
  fs::remove(store);
}

TEST_F(DebugPanelTest, ResetAllDeletesTheStoreAndTheMapsAndStartsAsOnAFirstRun) {
  // A value unlike the default, so that finding 8 afterwards proves the reset.
  store_save_key("data", "box_number_width", 5.0);
  const fs::path maps = fs::path(h.data_dir()) / "Maps";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the reset.
  std::ofstream(maps / "north.jpg") << "a map";
  write_kept_copies(h.data_dir());
  open_panel();
  press_item(DebugPanel::Item::reset_all);
  h.frames(3);
  EXPECT_FALSE(logged("Debug panel opened")) << "no restart";
  EXPECT_FALSE(fs::exists(maps / "north.jpg"));
  EXPECT_TRUE(fs::exists(maps / "Drawings"));
  // The fallback given here is 0, so the 8 has to come from the store: the restarted app has
  // written its default there again.
  EXPECT_EQ(store_open().read_real("data", "box_number_width", 0), 8);
  EXPECT_EQ(a().facts.launch_count, 0);
  EXPECT_EQ(a().tables.catalogue.height(), 4) << "the demo catalogue";
  // Comparing with an empty list, and not only testing for emptiness, makes a failure print the
  // names of what was left.
  EXPECT_EQ(kept_copies_left(h.data_dir()), std::vector<std::string>{});
}

TEST_F(DebugPanelTest, ResetAllWithAnEmptyCatalogueDeletesTheMapsToo) {
  store_save_key("data", "box_number_width", 5.0);
  const fs::path maps = fs::path(h.data_dir()) / "Maps";
  std::ofstream(maps / "north.jpg") << "a map";
  write_kept_copies(h.data_dir());
  // With no rows the catalogue names no image, so the map file must be deleted without help from
  // the catalogue.
  a().tables.catalogue = Table(11, 0);
  open_panel();
  press_item(DebugPanel::Item::reset_all);
  h.frames(3);
  EXPECT_FALSE(logged("Debug panel opened")) << "no restart";
  EXPECT_FALSE(fs::exists(maps / "north.jpg"));
  EXPECT_EQ(store_open().read_real("data", "box_number_width", 0), 8);
  EXPECT_EQ(kept_copies_left(h.data_dir()), std::vector<std::string>{});
}

// --- The PIN lock -------------------------------------------------------------------------------

class DebugPanelPin : public DebugPanelTest {
 protected:
  // The PIN is set only after the start-up frames and only in the running app, so no lock comes up
  // by itself: each test can first use the panel and then show the PIN screen when it needs it.
  void SetUp() override {
    h.frames(3);
    a().settings.pin_record = KeyValueMap{{"PIN", password::hash("7391")}};
    a().settings.pin_is_set = 1;
  }
};

TEST_F(DebugPanelPin, NothingCountsWhileThePinScreenIsUp) {
  show_pin_screen("Continue");
  h.frames(2);
  ASSERT_TRUE(pin_screen_exists());
  // Twice the presses that would open the panel, and still none is counted.
  press_top(40);
  EXPECT_EQ(panel()->state, 0);
  EXPECT_EQ(panel()->tap_count, 0);
  EXPECT_EQ(a().sys().clipboard_get(), "");
}

TEST_F(DebugPanelPin, PressesBeforeTheLockDoNotCountAfterIt) {
  press_top(15);
  show_pin_screen("Continue");
  h.frames(2);
  press_top(1);
  // The lock drops the count, and the press on the PIN screen adds nothing: the result is neither
  // 16 nor 1.
  EXPECT_EQ(panel()->tap_count, 0);
}

TEST_F(DebugPanelPin, TheLockShutsAnOpenPanel) {
  open_panel();
  show_pin_screen("Continue");
  h.frames(2);
  EXPECT_EQ(panel()->state, 0);
  // A panel closed by a press sets the gate to 1. Here it has to stay at 0, because the PIN screen
  // takes over as the panel goes.
  EXPECT_EQ(a().input_gate.free, 0) << "the PIN screen holds the input";
  // The items are out of reach: "RESET ALL" where it was changes nothing.
  press_item(DebugPanel::Item::reset_all);
  h.frames(2);
  EXPECT_TRUE(pin_screen_exists());
  EXPECT_FALSE(logged("RESET ALL"));
}

// --- On the emulated phones ---------------------------------------------------------------------

class DebugPanelScreens : public ::testing::TestWithParam<Screen> {};

TEST_P(DebugPanelScreens, OpensAndClosesOnEveryScreen) {
  // The harness is built inside the test because the device and screen size come from the
  // parameter.
  AppHarness h(GetParam().options());
  h.frames(3);
  App& a = h.app();
  auto* panel = a.world.find<DebugPanel>();
  ASSERT_NE(panel, nullptr);
  // The height is taken from the banner, not fixed in pixels as in press_top, so the press lands
  // in the strip at each resolution.
  for (int i = 0; i < DebugPanel::presses_to_open; ++i)
    h.tap(a.screen.w / 2.0f, static_cast<float>(a.screen.banner_height / 2));
  EXPECT_EQ(panel->state, 1);
  Rgba inside = h.pixel(static_cast<int>(layout_unit_w(12)), static_cast<int>(layout_unit_h(80)));
  EXPECT_EQ(inside.r, 128);
  // This height is the line of "Show Info", whose message gives the room size checked below.
  h.tap(a.screen.w / 2.0f, static_cast<float>(layout_unit_h(21)));
  auto shown = a.sys().shown_messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("Room size: " + std::to_string(a.screen.w) + " x " +
                              std::to_string(a.screen.h)),
            std::string::npos);
  h.tap(a.screen.w / 2.0f, static_cast<float>(layout_unit_h(95)));
  EXPECT_EQ(panel->state, 0);
}

// The first two screens share the shape 9:16 at different sizes. The tablet is 3:4, which tests
// that positions given in percent still hit the panel on a wider screen.
INSTANTIATE_TEST_SUITE_P(All, DebugPanelScreens,
                         ::testing::Values(Screen{"desktop", DeviceKind::desktop, 540, 960},
                                           Screen{"android_phone", DeviceKind::android, 1080, 1920},
                                           Screen{"ios_tablet", DeviceKind::ios, 1536, 2048}),
                         screen_name);

}  // namespace
