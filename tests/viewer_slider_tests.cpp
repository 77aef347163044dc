/*
 * Drives the map viewer with scripted taps, drags and BACK presses, steps the app a given number
 * of frames, and then reads the state of the objects it finds by type in the app's world. A test
 * opens a catalogue row, lets the page slide in and acts on it. Closing replaces the bar and the
 * map with a ScreenCapture that moves away, and the library takes touches again once that picture
 * is gone. Waits therefore matter: a check made a few frames early sees a moving page or a closed
 * input gate. Two tests build their own AppHarness, one to change a setting before the map opens
 * and one to replay a script and read the store from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "annotations/do_not_call_panel.h"
#include "annotations/notes_button.h"
#include "annotations/notes_editor.h"
#include "annotations/painting.h"
#include "core/script_player.h"
#include "dialogs/dialog.h"
#include "dialogs/show_dialog.h"
#include "platform/key_file.h"
#include "viewer/viewer_state.h"
#include "viewer_fixture.h"

namespace {
constexpr int slide = 20;  // 0.33 * S frames, whole
}

TEST_F(ViewerTest, PageSlidesInAndLendsTheMapItsOpacity) {
  auto place = lib()->box_place(0, 1);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(1);
  ASSERT_TRUE(bar());
  EXPECT_EQ(a().map_screen.open, 1);
  EXPECT_EQ(a().input_gate.free, 0);
  // One frame after the tap the page still stands just beyond the right edge, so the offset is
  // larger than the screen width. Ten frames later it must lie strictly between 0 and that width.
  EXPECT_EQ(bar()->page_offset, screen_w() + 3);
  h.frames(10);
  EXPECT_GT(bar()->page_offset, 0);
  EXPECT_LT(bar()->page_offset, screen_w());
  // While the page moves, the map borrows its opacity from the bar's background and its centre
  // from the page offset. Both are compared with the bar's live values, not with fixed numbers.
  EXPECT_NEAR(map()->image_alpha, bar()->bg_a, 1e-12);
  EXPECT_NEAR(map()->x, screen_w() / 2 + bar()->page_offset, 1e-9);
  EXPECT_EQ(map()->can_pinch, 0);
  // Together with the ten frames above this makes 30, well past the 20 of the slide, so the
  // resting values can be compared exactly.
  h.frames(slide);
  EXPECT_EQ(bar()->page_offset, 0);
  EXPECT_EQ(bar()->can_hold, 1);
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->image_alpha, 1);
  EXPECT_EQ(map()->can_pinch, 1);
  EXPECT_EQ(a().world.find<Painting>()->layer_alpha, 1);
}

TEST_F(ViewerTest, IconsFollowTheBar) {
  open_row(1);
  // Icon positions are multiples of the icon size. On a screen 500 wide with w = 50, the back icon
  // is at 80, the notes icon at 360 and the paint icon at 450, which puts the title at (80 + 360)
  // / 2 = 220.
  double w = bar_icon_size();
  auto* back = a().world.find<MapBackButton>();
  auto* notes_icon = a().world.find<NotesButton>();
  auto* paint = a().world.find<Painting>();
  EXPECT_DOUBLE_EQ(back->x, 1.6 * w);
  EXPECT_DOUBLE_EQ(notes_icon->x, screen_w() - 2.8 * w);
  EXPECT_DOUBLE_EQ(paint->x, screen_w() - w);
  EXPECT_DOUBLE_EQ(back->y, a().screen.status_bar_h + a().screen.banner_height / 2);
  EXPECT_EQ(bar()->title_x, std::round((back->x + notes_icon->x) / 2));
}

TEST(ViewerIcons, TitleCentresBetweenTheDoNotCallAndNotesIcons) {
  AppHarness h;
  h.frames(3);
  // Set before the box is tapped, because the panel is expected to be there once the page has come
  // in.
  h.app().settings.can_show_do_not_call = 1;
  auto place = h.app().world.find<LibraryGrid>()->box_place(0, 0);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(30);
  auto* dnc = h.app().world.find<DoNotCallPanel>();
  auto* notes_icon = h.app().world.find<NotesButton>();
  ASSERT_TRUE(dnc);
  EXPECT_DOUBLE_EQ(dnc->x, 2.8 * dnc->width);
  EXPECT_EQ(h.app().world.find<MapTitleBar>()->title_x, std::round((dnc->x + notes_icon->x) / 2));
}

struct EdgeCase {
  // The finger's x at release, in the units that layout_unit_w takes. The two cases, 19 and 21,
  // sit on either side of the fifth at which the page closes.
  double release_pct;
  bool closes;
};

class ViewerEdgeDrag : public ViewerTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ViewerEdgeDrag, ReturnsBelowAFifthAndClosesAbove) {
  const EdgeCase& c = GetParam();
  open_row(1);
  h.down(0, static_cast<float>(layout_unit_w(4)), 500);
  h.frames(1);
  EXPECT_EQ(bar()->hold, 1);
  for (int i = 1; i <= 6; ++i) {
    // Moves in six equal steps from 4 to the release point: for 19 the finger passes 6.5, 9, 11.5,
    // 14 and 16.5 before it reaches 19.
    h.move(0, static_cast<float>(layout_unit_w(4 + (c.release_pct - 4) * i / 6)), 500);
    h.frames(1);
  }
  // The offset equals the finger's x, not the distance dragged: pressed at 4 and released at 19,
  // the page stands at 19 units, not 15. The finger's x went through a float, hence the wider
  // tolerance.
  EXPECT_NEAR(bar()->page_offset, layout_unit_w(c.release_pct), 1e-3);
  EXPECT_EQ(map()->can_pinch, 0);
  EXPECT_NEAR(map()->x, screen_w() / 2 + bar()->page_offset, 1e-3);
  h.up(0);
  h.frames(slide + 3);
  if (c.closes) {
    EXPECT_FALSE(bar());
    EXPECT_FALSE(map());
    EXPECT_FALSE(a().world.exists<ScreenCapture>());
    EXPECT_EQ(lib()->can_press_box, 1);
    EXPECT_EQ(a().input_gate.free, 1);
    EXPECT_EQ(a().map_screen.open, 0);
    // Closing the map stamps its catalogue row with today's date; row 1 is the one opened above.
    EXPECT_EQ(a().tables.catalogue.text(col::date, 1), today());
    // The library takes a box press at once.
    auto place = lib()->box_place(0, 2);
    h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
    h.frames(1);
    EXPECT_TRUE(map());
    EXPECT_EQ(a().map_screen.row, 2);
  } else {
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->page_offset, 0);
    EXPECT_EQ(map()->x, screen_w() / 2);
    EXPECT_EQ(map()->can_pinch, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Release, ViewerEdgeDrag,
                         ::testing::Values(EdgeCase{19, false}, EdgeCase{21, true}),
                         [](const auto& i) {
                           // The cast to int matters, since to_string of a double gives
                           // "19.000000" and a test name may not hold a dot. Two cases with the
                           // same whole part would get the same name.
                           return "At" + std::to_string(static_cast<int>(i.param.release_pct)) +
                                  "Percent";
                         });

TEST_F(ViewerTest, EdgeDragUnderADialogLeavesThePage) {
  open_row(1);
  show_dialog("message", "Title", "Text");
  h.down(0, static_cast<float>(layout_unit_w(4)), 500);
  h.frames(1);
  EXPECT_EQ(bar()->hold, 0);
  // 30 is far beyond the closing point, so the page would leave if the press had been taken as a
  // hold.
  h.move(0, static_cast<float>(layout_unit_w(30)), 500);
  h.frames(2);
  EXPECT_EQ(bar()->page_offset, 0);
  h.up(0);
  h.frames(slide + 3);
  EXPECT_TRUE(bar());
}

// The situations in which BACK must be ignored. The first three are flags in ViewerState; sliding
// and dialog have to be brought about by acting on the app.
enum class Mode { drawing, notes, dnc, sliding, dialog };

std::string mode_name(Mode m) {
  switch (m) {
    case Mode::drawing: return "Drawing";
    case Mode::notes: return "Notes";
    case Mode::dnc: return "DoNotCall";
    case Mode::sliding: return "Sliding";
    case Mode::dialog: return "Dialog";
  }
  return "";
}

class ViewerBackIgnored : public ViewerTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(ViewerBackIgnored, BackDoesNothingWhileAModeIsOnOrThePageMoves) {
  Mode m = GetParam();
  if (m == Mode::sliding) {
    auto place = lib()->box_place(0, 1);
    h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
    // With the three frames after BACK this comes to about eight, still short of the 20 that the
    // slide takes, so the page is moving throughout the check.
    h.frames(5);
  } else if (m == Mode::dialog) {
    open_row(1);
    show_dialog("message", "Title", "Text");
  } else {
    // The nested conditional below picks one of the three flags itself, not its value, so the
    // assignment at its end sets that flag to 1 and leaves the other two alone.
    open_row(1);
    (m == Mode::drawing ? a().state<ViewerState>().painting_on
     : m == Mode::notes ? a().state<ViewerState>().notes_open
                        : a().state<ViewerState>().do_not_call_shown) = 1;
  }
  h.back();
  h.frames(3);
  EXPECT_TRUE(bar());
  EXPECT_EQ(bar()->pressed_back, 0);
  EXPECT_FALSE(a().world.exists<ScreenCapture>());
  // Once the mode is off and the page at rest, BACK works.
  a().state<ViewerState>().painting_on = a().state<ViewerState>().notes_open =
      a().state<ViewerState>().do_not_call_shown = 0;
  for (auto* d : a().world.all<Dialog>()) a().world.destroy(d);
  // The sliding case needs this wait, as its page must come to rest before BACK counts.
  h.frames(slide + 5);
  h.back();
  h.frames(2);
  EXPECT_FALSE(bar());
}

INSTANTIATE_TEST_SUITE_P(Modes, ViewerBackIgnored,
                         ::testing::Values(Mode::drawing, Mode::notes, Mode::dnc, Mode::sliding,
                                           Mode::dialog),
                         [](const auto& i) { return mode_name(i.param); });

TEST_F(ViewerTest, BackClosesOnceWithTheSlideAwayPicture) {
  open_row(1);
  h.back();
  // After the first BACK the bar still exists and is merely marked. It is gone by the time the
  // second BACK returns, and the single ScreenCapture below shows that the second press did not
  // start another close.
  EXPECT_EQ(bar()->pressed_back, 1);
  EXPECT_EQ(a().world.find<MapBackButton>()->col, bar_icon_blue);
  h.back();
  EXPECT_FALSE(bar());
  EXPECT_FALSE(map());
  EXPECT_FALSE(a().world.exists<MapBackButton>());
  EXPECT_FALSE(a().world.exists<NotesButton>());
  EXPECT_FALSE(a().world.exists<Painting>());
  EXPECT_EQ(a().world.all<ScreenCapture>().size(), 1u);
  EXPECT_EQ(a().world.find<ScreenCapture>()->method, "slideRight");
  EXPECT_EQ(a().map_screen.open, 0);
  EXPECT_EQ(a().tables.catalogue.text(col::date, 1), today());
  // While the picture slides away the library takes no touches.
  EXPECT_EQ(a().input_gate.free, 0);
  EXPECT_EQ(lib()->can_press_box, 0);
  // A BACK during the slide must not disturb it: the picture keeps moving and is gone 30 frames
  // later.
  h.back();
  h.frames(10);
  EXPECT_GT(a().world.find<ScreenCapture>()->picture_x, 0);
  h.frames(slide);
  EXPECT_FALSE(a().world.exists<ScreenCapture>());
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_EQ(lib()->can_press_box, 1);
  EXPECT_EQ(a().state<ViewerState>().painting_on + a().state<ViewerState>().notes_open +
                a().state<ViewerState>().do_not_call_shown,
            0);
}

TEST_F(ViewerTest, BackIconClosesAndTheStoreKeepsTheDate) {
  open_row(2);
  auto* back = a().world.find<MapBackButton>();
  h.tap(static_cast<float>(back->x), static_cast<float>(back->y));
  EXPECT_FALSE(bar());
  h.frames(slide + 3);
  // Opens the store file afresh instead of asking the app's own table, which proves that the date
  // reached the disk.
  auto kf = key_file_open(a().store_path());
  Table stored;
  ASSERT_TRUE(table_read(kf->read_string("grids", "global.ds_mapData", ""), stored));
  EXPECT_EQ(stored.text(col::date, 2), today());
}

TEST_F(ViewerTest, ClosingWhilePaintingAndWithNotesOpenAsksBothToSave) {
  open_row(1);
  a().state<ViewerState>().painting_on = 1;
  auto* editor = a().world.create<NotesEditor>();
  (void)editor;
  auto* back = a().world.find<MapBackButton>();
  h.tap(static_cast<float>(back->x), static_cast<float>(back->y));
  // The paint tool stays for its save and then goes; the editor saves and goes.
  EXPECT_EQ(a().state<ViewerState>().painting_on, 0);
  h.frames(3);
  EXPECT_FALSE(a().world.exists<Painting>());
  EXPECT_FALSE(a().world.exists<NotesEditor>());
}

TEST_F(ViewerTest, RightButtonSlidesThePictureLeft) {
  open_row(1);
  h.back();
  h.frames(3);
  auto* cap = a().world.find<ScreenCapture>();
  ASSERT_TRUE(cap);
  h.right_click();
  EXPECT_EQ(cap->method, "slideLeft");
  // After this wait `cap` points to an object that is gone, so the check asks the world and leaves
  // the pointer alone.
  h.frames(40);
  EXPECT_FALSE(a().world.exists<ScreenCapture>());
  EXPECT_EQ(lib()->can_press_box, 1);
  EXPECT_EQ(a().input_gate.free, 1);
}

TEST_F(ViewerTest, CaptureFadesByATenthAFrame) {
  auto* cap = a().world.create<ScreenCapture>();
  ASSERT_TRUE(cap->picture);
  EXPECT_EQ(a().input_gate.free, 0);
  // The first frame does not fade: three frames give 1, 0.9 and 0.8. After ten frames 0.1 is left,
  // and the eleventh removes the object and frees the input. Repeated steps of 0.1 are not exact
  // in binary, so the values are compared with a tolerance.
  h.frames(3);
  EXPECT_NEAR(cap->picture_alpha, 0.8, 1e-9);
  h.frames(7);
  ASSERT_TRUE(a().world.exists<ScreenCapture>());
  EXPECT_NEAR(cap->picture_alpha, 0.1, 1e-12);
  h.frames(1);
  EXPECT_FALSE(a().world.exists<ScreenCapture>());
  EXPECT_EQ(a().input_gate.free, 1);
}

struct TitleCase {
  const char* name;
  const char* title;
  const char* shown;
};

class ViewerTitle : public ViewerTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ViewerTitle, ShowsTheTitleWithoutItsExtension) {
  const TitleCase& c = GetParam();
  set_catalogue({"First", c.title, "Third"});
  open_row(1);
  EXPECT_EQ(bar()->map_title, c.shown);
  h.back();
  // The slide has to finish before the library accepts the press that opens the next row.
  h.frames(slide + 5);
  // A swipe to the row shows it the same way.
  set_catalogue({"First", "Second", c.title});
  open_row(1);
  EXPECT_EQ(bar()->map_title, "Second");
  // Starts at 85, far from the left edge where a drag would move the page, so this counts as a
  // swipe to the next map.
  h.drag(static_cast<float>(layout_unit_w(85)), cy(), static_cast<float>(layout_unit_w(30)), cy(),
         8);
  h.frames(25);
  EXPECT_EQ(bar()->map_title, c.shown);
}

// Covers an upper-case extension and a title that holds ".jpg" twice, which must stay whole.
INSTANTIATE_TEST_SUITE_P(Titles, ViewerTitle,
                         ::testing::Values(TitleCase{"CapitalJpg", "Town 9.JPG", "Town 9"},
                                           TitleCase{"Png", "north.png", "north"},
                                           TitleCase{"JpgTwice", "a.jpg b.jpg", "a.jpg b.jpg"},
                                           TitleCase{"Plain", "Plain", "Plain"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewerTest, LongTitleIsCutWithTwoDots) {
  std::string long_title = "Harbour district between the old mill and the north station";
  set_catalogue({long_title});
  open_row(0);
  const std::string& shown = bar()->map_title;
  // Guards the substr calls below: with fewer than two characters, size() - 2 would wrap round and
  // substr would throw.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 2), "..");
  // rfind with position 0 can match only at the start, so this tests that the shown text without
  // its dots is a prefix of the title.
  EXPECT_EQ(long_title.rfind(shown.substr(0, shown.size() - 2), 0), 0u);
  double limit = 0.7 * a().world.find<NotesButton>()->x;
  EXPECT_LE(a().r().text_width(bar()->title_font, shown.substr(0, shown.size() - 2)), limit);
  // Without this the test could pass on a title that fits and never needed cutting.
  EXPECT_GT(a().r().text_width(bar()->title_font, long_title), limit);
}

TEST_F(ViewerTest, DateLineShowsOnlyWhenOnAndKnown) {
  open_row(1);
  EXPECT_EQ(bar()->last_opened_date, "");
  Rgba blank = h.pixel(static_cast<int>(bar()->date_x + 3), static_cast<int>(bar()->date_y));
  h.back();
  h.frames(30);
  open_row(1);
  EXPECT_EQ(bar()->last_opened_date, today());
  int dark = 0;
  // Each comparison adds 1 for a dark pixel. The row through the date line is plain 255 when
  // nothing is written there, so more than five dark pixels mean that text was drawn.
  for (int x = 20; x < 200; ++x) dark += h.pixel(x, static_cast<int>(bar()->date_y)).r < 150;
  EXPECT_GT(dark, 5);
  EXPECT_EQ(blank.r, 255);
  a().settings.show_last_opened_date = 0;
  h.frames(1);
  dark = 0;
  for (int x = 20; x < 200; ++x) dark += h.pixel(x, static_cast<int>(bar()->date_y)).r < 150;
  EXPECT_EQ(dark, 0);
}

// The end-to-end tour, replayed in-process so that the store can be read afterwards.
TEST(ViewerTour, StoreHoldsTodayForTheMapsThatWereOnScreen) {
  AppHarness h;
  auto here = std::filesystem::current_path();
  std::filesystem::current_path(h.data_dir());
  auto player = std::make_unique<ScriptPlayer>();
  std::string error;
  ASSERT_TRUE(
      player->load_file(std::string(TERRAVO_TEST_INPUTS) + "/../e2e/viewer_tour.script", error))
      << error;
  // Must come before the player is moved into the app, as `player` is empty from then on.
  player->set_screen(h.app().screen.w, h.app().screen.h);
  h.app().set_script(std::move(player));
  // The cap turns a script that never quits into a failed check below instead of a hang.
  for (int i = 0; i < 2000 && !h.app().quit_requested(); ++i) h.frames(1);
  std::filesystem::current_path(here);
  EXPECT_TRUE(h.app().quit_requested());
  auto kf = key_file_open(h.app().store_path());
  Table stored;
  ASSERT_TRUE(table_read(kf->read_string("grids", "global.ds_mapData", ""), stored));
  std::string today = make_date_string(0);
  EXPECT_EQ(stored.text(col::date, 1), today);
  EXPECT_EQ(stored.text(col::date, 2), today);
  EXPECT_EQ(stored.text(col::date, 0), "");
  EXPECT_EQ(stored.text(col::date, 3), "");
  EXPECT_EQ(h.app().facts.last_map_number, 1);
}
