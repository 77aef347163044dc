// Undo and redo while painting: a two-finger tap takes the last step back, a three-finger tap
// puts it again (Ctrl+Z and Ctrl+Shift+Z on the desktop), for strokes, erasing and the clear,
// as long as painting stays on.
#include <gtest/gtest.h>

#include "paint_fixture.h"

namespace {

constexpr Colour magenta = make_colour(200, 0, 200);

// Each test starts on row 1 with painting already on and works through real touches and keys.
// Results are read from the layer with `line_at`, or from the screen where the display itself
// matters.
class PaintUndoTest : public ::testing::Test, public PaintFixture {
 protected:
  void SetUp() override {
    open_row(1);
    start_painting();
    paint()->brush_colour = magenta;
  }
  void line(double y) { stroke(screen_w() * 0.2, y, screen_w() * 0.8, y, 12); }
  // Samples one pixel at mid-width, which a `line` from 20% to 80% of the width crosses.
  bool line_at(double y) { return painted_at(screen_w() / 2, y); }
  void ctrl_z() { h().key("z", true); }
  void ctrl_shift_z() { h().key("z", true, true); }
};

TEST_F(PaintUndoTest, TwoFingerTapUndoesTheLastStrokeAndThreeFingerTapRedoesIt) {
  line(400);
  line(600);
  finger_tap(2, 150, 750);
  EXPECT_TRUE(line_at(400));
  EXPECT_FALSE(line_at(600));
  EXPECT_TRUE(log_has("Undo in the drawing"));
  // The tap's fingers painted nothing.
  EXPECT_FALSE(painted_at(150, 750));
  EXPECT_FALSE(painted_at(210, 750));
  finger_tap(3, 150, 750);
  EXPECT_TRUE(line_at(400));
  EXPECT_TRUE(line_at(600));
  EXPECT_FALSE(painted_at(150, 750));
  // The screen shows what the layer holds.
  finger_tap(2, 150, 750);
  // `line_at` reads the layer, while `pixel` reads the finished frame, so an undo that changed the
  // layer but not the display would be caught here.
  EXPECT_FALSE(same_colour(h().pixel(static_cast<int>(screen_w() / 2), 600), magenta, 30));
  EXPECT_TRUE(same_colour(h().pixel(static_cast<int>(screen_w() / 2), 400), magenta));
}

TEST_F(PaintUndoTest, ASecondFingerTakesBackWhatTheFirstBeganToPaint) {
  line(400);
  h().down(0, 150, 750);
  h().frames(1);
  // The first two frames of a stroke paint nothing, so paint begins at the second frame's point: x
  // = 154, then 158, 162 and 166. The sample at 162 lies inside that stretch.
  for (int i = 1; i <= 4; ++i) {
    h().move(0, static_cast<float>(150 + 4 * i), 750);
    h().frames(1);
  }
  // Without this the check after the second finger lands would also pass if nothing had ever been
  // painted.
  ASSERT_TRUE(painted_at(162, 750));
  h().down(1, 260, 750);
  h().frames(1);
  EXPECT_FALSE(painted_at(162, 750));
  h().up(1);
  h().up(0);
  h().frames(1);
  // And the tap still counts: the stroke before it is undone.
  EXPECT_FALSE(line_at(400));
}

struct HandCase {
  const char* name;
  int fingers;
  int frames;
  double move;
  friend void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }
};

// Hands that stay too long (40 frames) or travel too far (80) must not count as a tap.
class NotATap : public ::testing::TestWithParam<HandCase> {};

TEST_P(NotATap, UndoesNothing) {
  PaintFixture f;
  f.open_row(1);
  f.start_painting();
  double mid = f.screen_w() / 2;
  // Gives an undo something to remove. Nothing has been undone, so a redo would have no effect in
  // the three-finger case.
  f.stroke(f.screen_w() * 0.2, 400, f.screen_w() * 0.8, 400, 12);
  const HandCase& c = GetParam();
  f.finger_tap(c.fingers, 150, 750, c.frames, c.move);
  EXPECT_TRUE(f.painted_at(mid, 400));
  EXPECT_FALSE(f.log_has("Undo in the drawing"));
  // Two fingers never paint, whatever they do.
  EXPECT_FALSE(f.painted_at(150, 750));
}

INSTANTIATE_TEST_SUITE_P(Hands, NotATap,
                         ::testing::Values(HandCase{"TwoFingersHeld", 2, 40, 0},
                                           HandCase{"TwoFingersMoved", 2, 6, 80},
                                           HandCase{"ThreeFingersHeld", 3, 40, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PaintUndoTest, CtrlZUndoesAndCtrlShiftZRedoes) {
  line(400);
  line(600);
  ctrl_z();
  EXPECT_FALSE(line_at(600));
  ctrl_z();
  EXPECT_FALSE(line_at(400));
  // Redo runs in the reverse order of undo: 400 was taken back last, so it returns first.
  ctrl_shift_z();
  EXPECT_TRUE(line_at(400));
  EXPECT_FALSE(line_at(600));
  ctrl_shift_z();
  EXPECT_TRUE(line_at(600));
  // Nothing left to redo.
  ctrl_shift_z();
  EXPECT_TRUE(line_at(600));
}

TEST_F(PaintUndoTest, ClearAndErasingAreStepsToo) {
  line(400);
  tap_tool(tools().clear_x);
  EXPECT_FALSE(line_at(400));
  EXPECT_EQ(paint()->empty_surface, 1);
  ctrl_z();
  EXPECT_TRUE(line_at(400));
  // The undo has to restore this flag together with the pixels.
  EXPECT_EQ(paint()->empty_surface, 0);

  tap_tool(tools().eraser_x);
  // A vertical stroke cuts the line only around mid-width, so the paint at 30% of the width must
  // survive.
  stroke(screen_w() / 2, 300, screen_w() / 2, 500);
  EXPECT_FALSE(line_at(400));
  EXPECT_TRUE(painted_at(screen_w() * 0.3, 400));
  finger_tap(2, 150, 750);
  EXPECT_TRUE(line_at(400));
  finger_tap(3, 150, 750);
  EXPECT_FALSE(line_at(400));
}

TEST_F(PaintUndoTest, UndoingBackToAClearLeavesNoFileAtTheSave) {
  line(400);
  end_painting();
  ASSERT_TRUE(files::exists(drawing_file(1)));
  start_painting();
  tap_tool(tools().clear_x);
  line(600);
  // Takes back only the stroke at 600, which returns the layer to its cleared state. The save must
  // then write neither a blank picture nor the drawing from the earlier session.
  ctrl_z();
  end_painting();
  EXPECT_FALSE(files::exists(drawing_file(1)));
}

TEST_F(PaintUndoTest, EveryOneOfTheLastTwentyTwoStrokesCanBeUndoneAndRedone) {
  const int n = 22;
  // Heights run from 200 to 830 in steps of 30, far enough apart that one stroke does not cover
  // its neighbour's sample point.
  auto y_of = [](int i) { return 200.0 + 30 * i; };
  for (int i = 0; i < n; ++i) stroke(screen_w() * 0.3, y_of(i), screen_w() * 0.7, y_of(i), 6);
  for (int i = n - 1; i >= 0; --i) {
    ctrl_z();
    ASSERT_FALSE(line_at(y_of(i))) << i;
    // The stroke before must still be there, which shows that one undo takes back exactly one
    // step.
    if (i > 0) {
      ASSERT_TRUE(line_at(y_of(i - 1))) << i;
    }
  }
  for (int i = 0; i < n; ++i) {
    ctrl_shift_z();
    ASSERT_TRUE(line_at(y_of(i))) << i;
  }
}

TEST_F(PaintUndoTest, ANewStrokeAfterAnUndoLeavesNothingToRedo) {
  line(400);
  line(500);
  ctrl_z();
  // This stroke must discard the undone one at 500, or the redo below would bring it back.
  line(600);
  ctrl_shift_z();
  EXPECT_FALSE(line_at(500));
  EXPECT_TRUE(line_at(600));
}

TEST_F(PaintUndoTest, TheHistoryEndsWithPainting) {
  line(400);
  end_painting();
  // The line is still in the layer, but its undo step belonged to the session that ended, so
  // neither the key nor the tap may remove it.
  start_painting();
  ctrl_z();
  finger_tap(2, 150, 750);
  EXPECT_TRUE(line_at(400));
}

}  // namespace
