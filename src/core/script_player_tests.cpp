/*
 * Tests the script parser on its own: lines that must be refused, a script using the whole command
 * language, and a start in the middle of a script. No App is created and step() is not called, so
 * these tests cover parsing and position, not what the commands do. The refusals are driven by
 * tables: each BadLine row runs through one parameterised test, so a new case needs a row and no
 * new code.
 */
#include <gtest/gtest.h>

#include <string>

#include "script_player.h"

namespace {

// `name` becomes part of the test's name, so it may hold only letters and digits and must be
// unique within its table.
struct BadLine {
  const char* name;
  const char* line;
  const char* message;  // a part of the error, after "script line 3: "
};

class ScriptBadLine : public ::testing::TestWithParam<BadLine> {};

// The bad line stands third, after a comment and a good line, so the message must count lines.
TEST_P(ScriptBadLine, IsRefusedAtItsLine) {
  ScriptPlayer p;
  // This size sets the limits in the rows below: 4 * 540 = 2160 across and 4 * 960 = 3840 down. A
  // change here moves those limits, and the pixel bounds too.
  p.set_screen(540, 960);
  std::string error;
  ASSERT_FALSE(
      p.load_text(std::string("# a comment\nwait 1\n") + GetParam().line + "\nwait 1\n", error));
  // rfind() from position 0 can match only at the start, so this asks for a prefix and not for the
  // text somewhere in the message.
  EXPECT_EQ(error.rfind("script line 3: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().line), std::string::npos) << "the line is quoted: " << error;
}

// Several rows stand one step past a limit, such as 2161, -3841, 101, 100001 and 2678401 (31 days
// of seconds and one more), so a limit that shifts by one is noticed. Others hold forms that
// number parsers often accept: nan, inf, exponents and hex.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ScriptBadLine,
    ::testing::Values(
        BadLine{"TapNan", "tap nan nan", "not a coordinate: nan"},
        BadLine{"TapInfinity", "tap inf -inf", "not a coordinate: inf"},
        BadLine{"TapExponent", "tap 1e3 10", "not a coordinate: 1e3"},
        BadLine{"TapHex", "tap 0x10 10", "not a coordinate: 0x10"},
        BadLine{"TapFarRight", "tap 2161 10", "beyond 4 times the screen's width"},
        BadLine{"TapFarAbove", "tap 10 -3841", "beyond 4 times the screen's height"},
        BadLine{"TapFarPercent", "tap 401% 10", "beyond 4 times the screen's width"},
        BadLine{"DragTooLong", "drag 10 10 20 20 100001", "frame count must be 1 to 100000"},
        BadLine{"DragNoFrames", "drag 10 10 20 20 0", "frame count must be 1 to 100000"},
        BadLine{"DragFractionalFrames", "drag 10 10 20 20 2.5", "frame count is not a whole"},
        BadLine{"WaitZero", "wait 0", "frame count must be 1 to 100000"},
        BadLine{"WaitHuge", "wait 99999999999999999999", "frame count is not a whole"},
        BadLine{"FingerThree", "down 3 10 10", "finger must be 0 to 2"},
        BadLine{"StrokeTooFewFrames", "stroke 0 0 10 10 20 20 1", "at least one frame"},
        BadLine{"StrokeOnePoint", "stroke 10 10 5", "expected stroke"},
        BadLine{"WheelZero", "wheel 0", "expected wheel N"},
        BadLine{"WheelTooFar", "wheel 101", "notches must be -100 to 100"},
        BadLine{"ClockBackwards", "clock -30", "expected clock +SECONDS"},
        BadLine{"ClockWithoutSign", "clock 30", "expected clock +SECONDS"},
        BadLine{"ClockStandingStill", "clock +0", "seconds must be 1 to 2678400"},
        BadLine{"ClockBeyondAMonth", "clock +2678401", "seconds must be 1 to 2678400"},
        BadLine{"ClockFractional", "clock +1.5", "seconds is not a whole number"}),
    [](const auto& i) { return std::string(i.param.name); });

// Column 540 is the first one outside a screen 540 wide, whose last is 539. The rows with missing
// words check that the expected form is named, and the two file rows cover an absolute path and a
// climb through "..".
INSTANTIATE_TEST_SUITE_P(
    Expectations, ScriptBadLine,
    ::testing::Values(
        BadLine{"UnknownCondition", "expect colour 1 2", "unknown condition colour"},
        BadLine{"PixelOffScreen", "expect pixel 540 10 0 0 0", "outside the screen"},
        BadLine{"PixelNegative", "expect pixel -1 10 0 0 0", "outside the screen"},
        BadLine{"PixelRedTooBig", "expect pixel 1 1 256 0 0", "red must be 0 to 255"},
        BadLine{"PixelMissingBlue", "expect pixel 1 1 0 0", "expected pixel X Y R G B"},
        BadLine{"StoreWithoutValue", "expect store data last_map_number",
                "expected store SECTION KEY VALUE"},
        BadLine{"CellRowNotANumber", "expect cell 4 x 1", "row is not a whole number"},
        BadLine{"FileAbsolute", "expect file /etc/passwd", "inside the data folder"},
        BadLine{"FileUpwards", "expect no-file Maps/../../x", "inside the data folder"},
        BadLine{"LogEmpty", "expect log", "expected log TEXT"},
        BadLine{"WaitUntilWithoutMax", "wait until log Opening", "expected wait until"},
        BadLine{"WaitUntilMaxTooBig", "wait until log Opening max 100001",
                "frame count must be 1 to 100000"},
        BadLine{"RelaunchWithArgument", "relaunch now", "expected relaunch alone"}),
    [](const auto& i) { return std::string(i.param.name); });

// Parsing only, so the files and store keys named need not exist. Several values sit on a limit
// that must still pass: 100000 frames, 2678400 seconds, pixel 539 959. The line of a vertical tab
// and a form feed covers the blank line that parse_line() itself skips.
TEST(ScriptLines, EveryCommandOfTheLanguageIsAccepted) {
  ScriptPlayer p;
  p.set_screen(540, 960);
  std::string error;
  EXPECT_TRUE(
      p.load_text("wait 1\n"
                  "  # an indented comment\n"
                  "\n"
                  "\v\f \n"
                  "tap 50% 80%\n"
                  "tap -10.5 2160\n"
                  "down 1 10 10\n"
                  "move 1 20 20\n"
                  "up 1\n"
                  "drag 10 10 20 20 100000\n"
                  "drag 1 10 10 20 20 5\n"
                  "stroke 10 10 50 10 50 50 10 50 9\n"
                  "wheel -3\n"
                  "right-click\n"
                  "type Hello world\n"
                  "key ctrl+shift+left\n"
                  "key back\n"
                  "clipboard some text\n"
                  "shot a.png\n"
                  "background\n"
                  "resume\n"
                  "network off\n"
                  "clock +2678400\n"
                  "expect log Opening map row 1\n"
                  "expect store data urlJSON \"\"\n"
                  "expect store msg last_map_used_name Town 2\n"
                  "expect cell 4 1 {today}\n"
                  "expect file Maps\\Drawings\n"
                  "expect no-file Maps/data.zip\n"
                  "expect clipboard \"\"\n"
                  "expect pixel 539 959 255 255 255\n"
                  "expect pixel 10% 10% 1 2 3 4\n"
                  "wait until log Rotate Image: max 100000\n"
                  "wait until pixel 1 1 0 0 0 max 5\n"
                  "restart\n"
                  "relaunch\n"
                  "quit\n",
                  error))
      << error;
}

TEST(ScriptLines, AScriptStartsAtTheLineGiven) {
  ScriptPlayer p;
  std::string error;
  ASSERT_TRUE(p.load_text("wait 1\nrelaunch\nwait 1\n", error)) << error;
  p.start_at_line(3);
  EXPECT_FALSE(p.finished());
  p.start_at_line(4);
  EXPECT_TRUE(p.finished());
}

}  // namespace
