/*
 * Plays scripts on the headless app to check how their commands act and how a failed expectation
 * is reported. ScriptRun owns the harness, hands the app a ScriptPlayer and steps frames until the
 * script ends or the app is asked to quit. One table pairs scripts with the beginning of the
 * failure message they must give, another with the input the app sees frame by frame; the single
 * tests look at timing, the clock and the layout report. Once loaded, the player belongs to the
 * app, so results are read back through the app.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/script_player.h"
#include "harness.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// A store with a pack catalogue of two maps, the second opened on 2 May 2024.
const char* two_map_store =
    "[data]\n"
    "created-00000845 = 1\n"
    "mapsDownloaded = 1\n"
    "last_map_number = 1\n"
    "[grids]\n"
    "global.ds_mapData = \"{\"cells\":[[\"town-1.jpg\",\"\",\"\",\"\",\"\",\"1\",\"\",\"Town "
    "1\",\"town-1.jpg\",\"Maps\",1],[\"town-2.jpg\",\"\",\"\",\"\",\"2 May "
    "2024\",\"2\",\"\",\"Town 2\",\"town-2.jpg\",\"Maps\",1]],\"height\":2,\"width\":11}\"\n"
    "global.ds_mapSection = \"{\"cells\":[[\"Maps\",2]],\"height\":1,\"width\":2}\"\n";

// Runs a script on the harness's app for at most `frames` frames, or until it ends or fails.
class ScriptRun {
 public:
  // The harness has already started its app when this body runs, so a seeded store is written
  // first and the app is then relaunched to read it.
  explicit ScriptRun(bool seeded = false) {
    if (seeded) {
      files::write_atomic(h.data_dir() + "/game-data.ini", two_map_store);
      h.relaunch();
    }
  }
  // Must come before run() and failure(), which reach the script through the app. A parse error is
  // reported by EXPECT and the player is installed all the same, so there is a script to refer to.
  // The player is moved into the app, hence the reference is taken from there and not from p.
  ScriptPlayer& load(const std::string& text) {
    auto p = std::make_unique<ScriptPlayer>();
    p->set_screen(540, 960);
    p->set_shot_dir(h.data_dir());
    std::string error;
    EXPECT_TRUE(p->load_text(text, error)) << error;
    h.app().set_script(std::move(p));
    return *h.app().script();
  }
  // Frames run until the script ends, fails or `limit` frames have passed.
  int run(int limit = 200) {
    int n = 0;
    // A failed script is noticed through quit_requested(), since a failure asks the app to quit.
    // The test comes before the frame, so a script that has already ended costs no frame and gives
    // 0.
    while (n < limit && !h.app().script()->finished() && !h.app().quit_requested()) {
      h.frames(1);
      ++n;
    }
    return n;
  }
  const std::string& failure() { return h.app().script()->failure(); }

  AppHarness h;
};

struct ExpectCase {
  const char* name;
  bool seeded;
  const char* script;
  const char* failure;  // "" when the script must pass; else the message's beginning
};

class ScriptExpect : public ::testing::TestWithParam<ExpectCase> {};

TEST_P(ScriptExpect, HoldsOrFailsNamingTheLineAndWhatWasSeen) {
  const auto& c = GetParam();
  ScriptRun run(c.seeded);
  run.load(std::string("wait 2\n") + c.script);
  run.run();
  App& a = run.h.app();
  if (std::string(c.failure).empty()) {
    EXPECT_EQ(run.failure(), "");
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_TRUE(a.script()->finished());
    return;
  }
  // Only the beginning is compared, because some messages go on with text the table leaves out,
  // such as what follows "Save location: ".
  EXPECT_EQ(run.failure().rfind(c.failure, 0), 0u) << run.failure();
  EXPECT_EQ(a.exit_code, ScriptPlayer::exit_failed);
  EXPECT_TRUE(a.quit_requested());
  // The failed frame's picture is kept, named after the line.
  std::string line = run.failure().substr(12, run.failure().find(':') - 12);
  EXPECT_EQ(fs::path(a.script()->failure_shot()).filename(), "failed-line-" + line + ".png");
  EXPECT_TRUE(fs::exists(a.script()->failure_shot()));
}

// Cells are given as column, then row, both from 0: in the seeded store 4 1 is the second map's
// date, and 4 2 lies one row past the end. The last number of a pixel expectation is a tolerance
// per channel: 250 against the 255 seen is off by 5, which passes with 5 and fails with 4. A
// wait's max counts frames, and its failure names the value seen.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ScriptExpect,
    ::testing::Values(
        ExpectCase{"LogHolds", false, "expect log Save location", ""},
        ExpectCase{"LogMissing", false, "expect log Nothing like this",
                   "script line 2: expect log Nothing like this: saw no such log line (the last "
                   "one: \"Save location: "},
        ExpectCase{"StoreNumberAsText", false, "expect store data box_number_width 8.0", ""},
        ExpectCase{"StoreEmptyText", false, "expect store data urlJSON \"\"", ""},
        ExpectCase{"StoreOtherValue", false, "expect store data times_game_started 5",
                   "script line 2: expect store data times_game_started 5: saw \"0\""},
        ExpectCase{"StoreNoKey", false, "expect store data no_such_key 1",
                   "script line 2: expect store data no_such_key 1: saw no key no_such_key in "
                   "section data"},
        ExpectCase{"CellHolds", true, "expect cell 4 1 2 May 2024", ""},
        ExpectCase{"CellEmpty", true, "expect cell 4 0 \"\"", ""},
        ExpectCase{"CellOtherValue", true, "expect cell 7 0 Town 2",
                   "script line 2: expect cell 7 0 Town 2: saw \"Town 1\""},
        ExpectCase{"CellOutsideTheTable", true, "expect cell 4 2 x",
                   "script line 2: expect cell 4 2 x: saw no such cell in a table of 11 columns "
                   "and 2 rows"},
        ExpectCase{"FileHolds", false, "expect file Maps/Drawings", ""},
        ExpectCase{"FileBackslashes", false, "expect file Maps\\Drawings", ""},
        ExpectCase{"FileMissing", false, "expect file Maps/none.png",
                   "script line 2: expect file Maps/none.png: saw no such file"},
        ExpectCase{"NoFileHolds", false, "expect no-file Maps/data.zip", ""},
        ExpectCase{"NoFileThere", false, "expect no-file game-data.ini",
                   "script line 2: expect no-file game-data.ini: saw the file"},
        ExpectCase{"ClipboardHolds", false, "clipboard two words\nexpect clipboard two words", ""},
        ExpectCase{"ClipboardEmpty", false, "expect clipboard \"\"", ""},
        ExpectCase{"ClipboardOther", false, "clipboard hello\nexpect clipboard bye",
                   "script line 3: expect clipboard bye: saw \"hello\""},
        ExpectCase{"PixelHolds", false, "expect pixel 300 900 255 255 255", ""},
        ExpectCase{"PixelWithinTolerance", false, "expect pixel 300 900 250 251 255 5", ""},
        ExpectCase{"PixelBeyondTolerance", false, "expect pixel 300 900 250 251 255 4",
                   "script line 2: expect pixel 300 900 250 251 255 4: saw (255, 255, 255)"},
        ExpectCase{"WaitUntilHolds", false,
                   "tap 104 273\nwait until log Opening map row 1 max 5\nexpect log Opening", ""},
        ExpectCase{"WaitUntilWithTabs", false, "wait until log Save location\tmax\t3", ""},
        ExpectCase{"WaitUntilTimesOut", false, "wait until store data last_map_number 3 max 4",
                   "script line 2: wait until store data last_map_number 3 max 4: saw \"-1\" "
                   "after 4 frames"},
        ExpectCase{"LayoutClean", false, "expect layout clean", ""},
        ExpectCase{"ElementShown", false, "expect element load-maps", ""},
        ExpectCase{"ElementMissing", false, "expect element pin-1",
                   "script line 2: expect element pin-1: saw the elements box-0-0, box-0-1, "},
        ExpectCase{"TapByName", true, "tap @box-0-1\nwait until log Opening map row 1 max 10", ""},
        ExpectCase{"TapByNameOffTheScreen", false, "tap @pin-1",
                   "script line 2: tap @pin-1: no such element on the screen; saw the elements "
                   "box-0-0, "},
        ExpectCase{"WaitUntilElement", false,
                   "tap @load-maps\nwait until element download max 40\nexpect element cancel",
                   ""}),
    [](const auto& i) { return std::string(i.param.name); });

// A screen of the same size with twice the pixels a point: the boxes, spaced by the screen's
// width, are half as large to a finger, and the layout check names them.
TEST(ScriptExpectations, LayoutCleanNamesWhatBreaksTheRules) {
  ScriptRun run;
  // Set before the script's first frame. At 3 pixels a point, 44 pt are 132 pixels, against 66 at
  // the harness's usual 1.5.
  run.h.app().options().density = 3;
  run.load("wait 2\nexpect layout clean\n");
  run.run();
  EXPECT_EQ(run.failure().rfind("script line 2: expect layout clean: saw ", 0), 0u)
      << run.failure();
  EXPECT_NE(run.failure().find("touch area under 44 pt: box-0-0"), std::string::npos)
      << run.failure();
}

// The screen's size and density must open the file, hence the prefix match; the elements are
// looked for anywhere, so their order does not matter.
TEST(ScriptExpectations, LayoutWritesTheFramesElements) {
  ScriptRun run;
  std::string path = run.h.data_dir() + "/frame.json";
  run.load("wait 2\nlayout " + path + "\n");
  run.run();
  std::ifstream in(path);
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(json.rfind("{\"screen\": [540, 960], \"density\": 1.5, \"elements\": [", 0), 0u)
      << json.substr(0, 80);
  EXPECT_NE(json.find("{\"name\": \"load-maps\", \"kind\": \"button\", \"text\": \"Load maps\""),
            std::string::npos);
  EXPECT_NE(json.find("\"text\": \"Terravo\""), std::string::npos);
}

// The clipboard is empty at the start, so it shows whether the line after the failed one was still
// run.
TEST(ScriptExpectations, AFailureStopsTheScriptThere) {
  ScriptRun run;
  run.load("expect log Nothing like this\nclipboard ran on\n");
  run.run();
  EXPECT_NE(run.failure(), "");
  EXPECT_EQ(run.h.app().sys().clipboard_get(), "");
}

// With max 3 the condition may be unmet for two frames, and the third brings the failure. run(2)
// returning 2 also shows that the script neither ended nor asked to quit earlier.
TEST(ScriptExpectations, WaitUntilFailsAfterExactlyItsFrames) {
  ScriptRun run;
  run.load("wait until log Nothing like this max 3\n");
  EXPECT_EQ(run.run(2), 2);
  EXPECT_EQ(run.failure(), "");
  run.run(1);
  EXPECT_NE(run.failure(), "");
}

// Frames are run one at a time to stop on the very frame that writes the log line. The clipboard
// is still empty there, so the wait has not yet let the next command through; one more frame runs
// it.
TEST(ScriptExpectations, WaitUntilGoesOnOnTheFrameAfterItHolds) {
  ScriptRun run;
  run.load("tap 104 273\nwait until log Opening map row 1 max 30\nclipboard next\n");
  while (run.h.app().log.text.find("Opening map row 1") == std::string::npos) run.run(1);
  EXPECT_EQ(run.h.app().sys().clipboard_get(), "");
  run.run(1);
  EXPECT_EQ(run.h.app().sys().clipboard_get(), "next");
}

// The pixels a script reads are the frame drawn after its commands have run: here the map
// screen, opened by the tap and slid in, once its picture is decoded (however slowly).
TEST(ScriptExpectations, PixelsAreReadFromTheDrawnFrame) {
  ScriptRun run;
  run.load(
      "tap 104 273\nwait 50\nwait until pixel 150 380 139 189 226 8 max 3000\nwait 2\n"
      "expect pixel 150 380 139 189 226 8\n");
  run.run();
  EXPECT_EQ(run.failure(), "");
}

// Dates are checked against the app's own clock.
TEST(ScriptExpectations, TodayStandsForTheAppsDate) {
  ScriptRun run(true);
  // Noon on 2 May 2024, the date in the seeded store's second row; tm_year counts from 1900 and
  // tm_mon from 0, so 4 is May. For the cell to match, {today} has to be written out as the store
  // writes it, "2 May 2024".
  run.h.app().sys().now = [] {
    std::tm t{};
    t.tm_year = 2024 - 1900, t.tm_mon = 4, t.tm_mday = 2, t.tm_hour = 12;
    return std::mktime(&t);
  };
  run.load("expect cell 4 1 {today}\n");
  run.run();
  EXPECT_EQ(run.failure(), "");
}

// `clock` moves the app's clock on from where it stands, once per line, and keeps it there.
TEST(ScriptExpectations, ClockMovesTheAppsClockOn) {
  ScriptRun run;
  // A clock that stands still, so that a change can come only from the script. The first frame
  // runs the +30 line and stops at the wait; the rest adds to the clock as already moved, 1000000
  // + 30 + 600 = 1000630.
  run.h.app().sys().now = [] { return std::time_t{1000000}; };
  run.load("clock +30\nwait 1\nclock +600\n");
  run.run(1);
  EXPECT_EQ(run.h.app().sys().now(), std::time_t{1000030});
  run.run();
  EXPECT_EQ(run.failure(), "");
  EXPECT_EQ(run.h.app().sys().now(), std::time_t{1000630});
  EXPECT_NE(run.h.app().log.text.find("Clock moved on by 600 s"), std::string::npos);
}

struct InputCase {
  const char* name;
  const char* script;
  // Per frame: finger 0 and 1 held, their positions, the wheel and the right button.
  std::vector<std::string> frames;
};

// Writes one frame's input as text, empty when there is none to tell. Pressed is tested first, so
// a finger's first frame reads "down" and not "at". Positions are cut to whole pixels: finger 1
// held at (35, 10) gives "f1 at 35,10; ".
std::string seen_input(const InputState& in) {
  std::string s;
  for (int f = 0; f < 2; ++f) {
    const Pointer& p = in.finger[f];
    if (p.down || p.released)
      s += "f" + std::to_string(f) +
           (p.pressed    ? " down "
            : p.released ? " up "
                         : " at ") +
           std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
           "; ";
  }
  if (in.wheel) s += "wheel " + std::to_string(in.wheel) + "; ";
  if (in.right_pressed) s += "right; ";
  return s;
}

class ScriptInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(ScriptInput, ReachesTheAppFrameByFrame) {
  ScriptRun run;
  run.load(GetParam().script);
  std::vector<std::string> seen;
  // Runs just as many frames as the case lists, so a closing empty string is what checks that the
  // input has stopped.
  for (std::size_t i = 0; i < GetParam().frames.size(); ++i) {
    run.h.frames(1);
    seen.push_back(seen_input(run.h.app().input));
  }
  EXPECT_EQ(seen, GetParam().frames);
}

// A drag takes one frame to press, the given number to move and one to lift: 10 to 110 in 4 frames
// moves 25 pixels a frame and fills 6 frames. Commands can share a frame, so finger 0 goes down
// together with finger 1, and its up falls in the frame where the drag lifts. The stroke of 301
// pixels in 3 frames spends 2 on the long stretch, 150 pixels each, and 1 on the last pixel.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScriptInput,
    ::testing::Values(
        InputCase{"WheelNotchByNotch", "wheel -2\n", {"wheel -1; ", "wheel -1; ", ""}},
        InputCase{"RightClick", "right-click\n", {"right; ", ""}},
        InputCase{"DragOfFingerOne",
                  "drag 1 10 10 110 10 4\n",
                  {"f1 down 10,10; ", "f1 at 35,10; ", "f1 at 60,10; ", "f1 at 85,10; ",
                   "f1 at 110,10; ", "f1 up 110,10; ", ""}},
        InputCase{"DragOfFingerOneWhileZeroHolds",
                  "down 0 300 300\ndrag 1 10 10 30 10 2\nup 0\n",
                  {"f0 down 300,300; f1 down 10,10; ", "f0 at 300,300; f1 at 20,10; ",
                   "f0 at 300,300; f1 at 30,10; ", "f0 up 300,300; f1 up 30,10; "}},
        // 200 pixels over 4 frames: each stretch takes 2, and the corner is reached exactly.
        InputCase{"StrokeThroughACorner",
                  "stroke 0 0 100 0 100 100 4\n",
                  {"f0 down 0,0; ", "f0 at 50,0; ", "f0 at 100,0; ", "f0 at 100,50; ",
                   "f0 at 100,100; ", "f0 up 100,100; "}},
        // A short stretch still gets its frame.
        InputCase{
            "StrokeWithAShortStretch",
            "stroke 0 0 300 0 301 0 3\n",
            {"f0 down 0,0; ", "f0 at 150,0; ", "f0 at 300,0; ", "f0 at 301,0; ", "f0 up 301,0; "}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
