/*
 * Drives the map viewer with simulated touches and wheel notches and checks the scale, angle,
 * position and stored dates that come out. A test opens a catalogue row, sends input, runs enough
 * frames for the timed motion to end and reads the MapView's fields. The expected scales are
 * mostly multiples of correct_scale, the fit for the way the map is turned at that moment. State
 * carries over between gestures, so the waits between them are part of each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/viewer_state.h"
#include "viewer_fixture.h"

namespace {
// Frames allowed for one timed motion, or for the window in which a second press counts as a
// double tap. Waits of d + 2 cover one of these, and 2 * d + 4 covers a zoom and the window after
// it.
constexpr int d = 20;  // round(0.33 * S)
}

struct FitCase {
  int row;
  int orientation;
  // The scale that fits the map as opened, and the one that fits it after a quarter turn.
  double fitted, turned;
};

class ViewerFit : public ViewerTest, public ::testing::WithParamInterface<FitCase> {};

// Town 1 is 2400 x 1800, Town 2 1800 x 2400, on a 540 x 960 screen with a viewport of 865.
TEST_P(ViewerFit, FitsTheViewportInBothOrientations) {
  const FitCase& c = GetParam();
  open_row(c.row);
  EXPECT_EQ(map()->orientation, c.orientation);
  EXPECT_NEAR(map()->correct_scale, c.fitted, 1e-9);
  EXPECT_NEAR(map()->image_xscale, c.fitted, 1e-9);
  EXPECT_NEAR(map()->rot_scale, c.turned, 1e-9);
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->y, 528);
  EXPECT_EQ(map()->image_alpha, 1);
}

// The width decides in each case: 540 / 2400 = 0.225 and 540 / 1800 = 0.3. The tallest result,
// 2400 * 0.3 = 720, stays below the viewport's 865, so a quarter turn just swaps the two scales.
INSTANTIATE_TEST_SUITE_P(Rows, ViewerFit,
                         ::testing::Values(FitCase{0, 0, 0.225, 0.3}, FitCase{1, 1, 0.3, 0.225}),
                         [](const auto& i) { return "Row" + std::to_string(i.param.row); });

// Builds its own harness because the screen size has to be given at construction, and so opens the
// map by tapping its box in the library.
TEST(ViewerFitWide, LandscapeMapOnALandscapeScreenFitsItsHeight) {
  HarnessOptions o;
  o.width = 1280, o.height = 720;
  AppHarness h(o);
  h.frames(3);
  auto* lib = h.app().world.find<LibraryGrid>();
  auto place = lib->box_place(0, 0);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(40);
  auto* map = h.app().world.find<MapView>();
  ASSERT_TRUE(map);
  // The scale is read only once the image has settled, which may take more than the 40 frames
  // above.
  ASSERT_TRUE(h.frames_until([&] { return map->image_settled(); }));
  // Fitting the width (0.5334) would make the map 960 high in a viewport of 720 - 78.
  EXPECT_LE(1800 * map->correct_scale, map->view_height + 1);
  // A scale of 642 / 1800 = 0.357 meets both bounds: the map is then about 856 wide.
  EXPECT_LE(2400 * map->correct_scale, 1280);
}

struct TapCase {
  const char* name;
  float second_dx;  // how far the second press lands from the first
  bool zooms;
};

class ViewerDoubleTap : public ViewerTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ViewerDoubleTap, ZoomsOnlyWhenTheSecondPressIsNear) {
  const TapCase& c = GetParam();
  open_row(0);
  double fitted = map()->correct_scale;
  double_tap(cx(), cy(), cx() + c.second_dx, cy());
  h.frames(d + 2);
  // The zoom goes to three times the fit, for Town 1 from 0.225 to 0.675. After a far press the
  // scale must not have changed at all.
  EXPECT_NEAR(map()->image_xscale, c.zooms ? 3 * fitted : fitted, 1e-9);
  EXPECT_EQ(map()->auto_scaling, 0);
  if (!c.zooms) {
    EXPECT_EQ(map()->tap_number, 0);  // the far press became a first tap, since expired
    return;
  }
  // The reference for later pinches moves along with the zoom, which is why a pinch after a double
  // tap can reach 3 * 5 = 15 times the fit.
  EXPECT_NEAR(map()->initial_w, 3 * fitted, 1e-9);
  // Once the window after the zoom has passed, another double tap zooms back out.
  h.frames(d + 2);
  EXPECT_EQ(map()->tap_number, 0);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(d + 2);
  EXPECT_NEAR(map()->image_xscale, fitted, 1e-9);
}

// The greatest distance accepted lies between 20 and 29 pixels on this screen.
INSTANTIATE_TEST_SUITE_P(Presses, ViewerDoubleTap,
                         ::testing::Values(TapCase{"Same", 0, true}, TapCase{"Near", 20, true},
                                           TapCase{"Far", 29, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// Two frames are well inside the double-tap window, so it is the distance that rejects the second
// press. That press takes over as the first tap, and a further one would be measured from its
// place.
TEST_F(ViewerTest, FarSecondPressStartsANewFirstTap) {
  open_row(0);
  h.tap(cx(), cy());
  h.frames(2);
  h.down(0, cx() + 40, cy());
  h.frames(1);
  EXPECT_EQ(map()->tap_number, 1);
  EXPECT_EQ(map()->first_tap_x, cx() + 40);
  h.up(0);
  h.frames(1);
}

struct PinchCase {
  const char* name;
  bool double_tap_first;
  double from, to;
  // The expected final scale as a multiple of the fit at opening.
  double times_fitted;
};

class ViewerPinchLimits : public ViewerTest, public ::testing::WithParamInterface<PinchCase> {};

TEST_P(ViewerPinchLimits, StopsAtTheBoundsOfTheReferenceScale) {
  const PinchCase& c = GetParam();
  open_row(0);
  double fitted = map()->correct_scale;
  if (c.double_tap_first) {
    double_tap(cx(), cy(), cx(), cy());
    // Waits out the zoom and the window after it, so the pinch starts with no tap pending.
    h.frames(2 * d + 4);
  }
  pinch(c.from, c.to, 6);
  // Checked while the fingers are still down, because on release a map below its fit springs back.
  EXPECT_NEAR(map()->image_xscale, c.times_fitted * fitted, 1e-9);
  EXPECT_EQ(map()->pinching, 1);
  release_pinch();
}

// The reference scale may grow 5 times and shrink to a sixtieth. From the fit, 400 / 60 = 6.67 is
// cut to 5; after a double tap the reference is 3 fits, which gives 15. Closing from 420 to 5 asks
// for 1/84 and stops at 1/60. 200 / 100 = 2 is within the bounds and is taken as it is.
INSTANTIATE_TEST_SUITE_P(Limits, ViewerPinchLimits,
                         ::testing::Values(PinchCase{"OutFromFit", false, 60, 400, 5},
                                           PinchCase{"OutAfterDoubleTap", true, 60, 400, 15},
                                           PinchCase{"InFromFit", false, 420, 5, 1.0 / 60},
                                           PinchCase{"Doubles", false, 100, 200, 2}),
                         [](const auto& i) { return std::string(i.param.name); });

// The factors multiply: 200 / 100 = 2, then 150 / 100 = 1.5, together 3. A second pinch starting
// from the fit again would end at 1.5.
TEST_F(ViewerTest, NextPinchGoesOnFromTheLastScale) {
  open_row(0);
  double fitted = map()->correct_scale;
  pinch(100, 200);
  release_pinch();
  pinch(100, 150);
  EXPECT_NEAR(map()->image_xscale, 3 * fitted, 1e-9);
  release_pinch();
}

struct StraightenCase {
  int turned;
  double finger_turn;  // degrees the fingers turn counter-clockwise
  // In degrees, counter-clockwise positive, and not reduced to one turn: 270 and -90 look alike
  // but are different results here.
  double angle_before, angle_after;
};

class ViewerStraighten : public ViewerTest, public ::testing::WithParamInterface<StraightenCase> {};

TEST_P(ViewerStraighten, DoubleTapStraightensByTheTable) {
  const StraightenCase& c = GetParam();
  open_row(0);
  if (c.turned) {
    h.tap(static_cast<float>(map()->turn_x), static_cast<float>(map()->turn_y));
    h.frames(d + 2);
    ASSERT_EQ(map()->turned, 1);
    ASSERT_EQ(map()->image_angle, -90);
  }
  // The fingers also spread a little, to 1.1 times the fit, because a pinch ending below the fit
  // would spring back and straighten the map before the double tap.
  pinch(200, 220, 6, c.finger_turn);
  EXPECT_NEAR(map()->image_angle, c.angle_before, 1e-3);
  release_pinch();
  h.frames(d);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(d + 2);
  EXPECT_NEAR(map()->image_angle, c.angle_after, 1e-3);
}

// The map goes to whichever equivalent of its upright or turned angle is nearer. Turned, it starts
// at -90: fingers turning 210 bring it to 120, which is 150 from 270 but 210 from -90, so it ends
// at 270. Turning 170 gives 80, nearer to -90. Not turned, 200 goes on to 360 and 30 goes back to
// 0.
INSTANTIATE_TEST_SUITE_P(Table, ViewerStraighten,
                         ::testing::Values(StraightenCase{1, 210, 120, 270},
                                           StraightenCase{1, 170, 80, -90},
                                           StraightenCase{0, 200, 200, 360},
                                           StraightenCase{0, 30, 30, 0}),
                         [](const auto& i) {
                           return "Turned" + std::to_string(i.param.turned) + "Fingers" +
                                  std::to_string(static_cast<int>(i.param.finger_turn));
                         });

// The parameter is 1 for a map given a quarter turn first, 0 for an upright one.
class ViewerSpringBack : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ViewerSpringBack, PinchBelowTheFitSpringsBackInATenthOfASecond) {
  int turned = GetParam();
  open_row(0);
  if (turned) {
    h.tap(static_cast<float>(map()->turn_x), static_cast<float>(map()->turn_y));
    h.frames(d + 2);
  }
  double fitted = map()->correct_scale;
  // Halves the scale and turns the map by 25 degrees, so the spring-back has both to undo.
  pinch(200, 100, 4, 25);
  release_pinch();
  h.frames(5);
  // Still moving after five frames and done after the sixth: a tenth of a second at 60 frames a
  // second.
  EXPECT_EQ(map()->auto_scaling, 1);
  h.frames(1);
  EXPECT_EQ(map()->auto_scaling, 0);
  EXPECT_EQ(map()->can_pinch, 1);
  EXPECT_NEAR(map()->image_xscale, fitted, 1e-12);
  // Angle and place are compared exactly, since the motion has to end on its target and not just
  // near it.
  EXPECT_EQ(map()->image_angle, turned ? -90 : 0);
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->y, map()->correct_y);
  EXPECT_EQ(map()->v_scale, 1);
}

INSTANTIATE_TEST_SUITE_P(Turned, ViewerSpringBack, ::testing::Values(0, 1),
                         [](const auto& i) { return i.param ? "Turned" : "Upright"; });

TEST_F(ViewerTest, QuarterTurnAndBack) {
  open_row(0);
  h.tap(static_cast<float>(map()->turn_x), static_cast<float>(map()->turn_y));
  h.frames(2);
  // Two frames in, the turn is still under way and its button is lit; d frames later both are
  // over.
  EXPECT_EQ(map()->auto_turning, 1);
  EXPECT_EQ(map()->turn_colour, bar_icon_blue);
  h.frames(d);
  EXPECT_EQ(map()->auto_turning, 0);
  EXPECT_EQ(map()->image_angle, -90);
  // The fit itself switches to the turned one, so later gestures are measured against it, and the
  // turn back restores hor_scale.
  EXPECT_NEAR(map()->correct_scale, map()->rot_scale, 1e-12);
  EXPECT_EQ(map()->turn_colour, c_ltgrey);
  h.tap(static_cast<float>(map()->turn_x), static_cast<float>(map()->turn_y));
  h.frames(d + 2);
  EXPECT_EQ(map()->image_angle, 0);
  EXPECT_NEAR(map()->correct_scale, map()->hor_scale, 1e-12);
}

// The turn fits the map anew; a pinch after it starts from that fit, not from the zoom before.
TEST_F(ViewerTest, PinchAfterAQuarterTurnStartsFromTheTurnedFit) {
  open_row(0);
  pinch(100, 200);
  release_pinch();
  h.frames(d);
  h.tap(static_cast<float>(map()->turn_x), static_cast<float>(map()->turn_y));
  h.frames(d + 2);
  ASSERT_EQ(map()->image_angle, -90);
  double turned_fit = map()->image_xscale;
  // Fingers that keep their distance give a factor of 1, so this pinch shows the scale it starts
  // from. A reference left over from the earlier zoom would make the map jump.
  pinch(100, 100, 2);
  EXPECT_NEAR(map()->image_xscale, turned_fit, 1e-9);
  release_pinch();
}

TEST_F(ViewerTest, ZoomedMapPansAndGlidesBackToTheEdges) {
  open_row(0);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(2 * d + 4);
  // Drag the map far to the right: during the pan nothing holds it back.
  h.down(0, 100, 500);
  h.frames(1);
  for (int i = 1; i <= 10; ++i) {
    h.move(0, 100.0f + 80 * i, 500);
    h.frames(1);
  }
  EXPECT_EQ(map()->hold, 1);
  // The map follows the finger's full 10 * 80 = 800 pixels. Its left edge is then at 270 + 800 -
  // 810 = 260, well inside the screen, which is what the glide has to undo.
  EXPECT_NEAR(map()->x, screen_w() / 2 + 800, 1e-9);
  h.up(0);
  h.frames(30);
  // The map, 1620 wide, glides back until its left edge meets the screen's.
  double half_w = 2400 * map()->image_xscale / 2;
  EXPECT_NEAR(map()->x - half_w, 0, 0.3);
}

struct SwipeCase {
  const char* name;
  // Both are percentages of the screen's width.
  double from_pct, travel_pct;  // travel: negative when the finger moves left
  int row_after;
  const char* title_after;
};

class ViewerSwipe : public ViewerTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(ViewerSwipe, ChangesTheMapOnlyBeyondTheRegisterAmount) {
  const SwipeCase& c = GetParam();
  // Row 1 has a neighbour on either side, so both directions can change the map.
  open_row(1);
  float x1 = static_cast<float>(layout_unit_w(c.from_pct));
  float x2 = static_cast<float>(layout_unit_w(c.from_pct + c.travel_pct));
  h.drag(x1, cy(), x2, cy(), 8);
  h.frames(d + 2);
  EXPECT_EQ(a().map_screen.row, c.row_after);
  EXPECT_EQ(bar()->map_title, c.title_after);
  // Whether the swipe counted or not, everything must be back at rest: the map centred, the flags
  // cleared and the neighbours' images let go.
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->swiping, 0);
  EXPECT_EQ(map()->auto_swiping, 0);
  EXPECT_FALSE(map()->left_map_image);
  EXPECT_FALSE(map()->right_map_image);
  // The row now on screen is stamped and its date shows; one swiped away from is not.
  EXPECT_EQ(a().tables.catalogue.text(col::date, c.row_after), today());
  EXPECT_EQ(bar()->last_opened_date, today());
  if (c.row_after != 1) {
    EXPECT_EQ(a().tables.catalogue.text(col::date, 1), "");
    EXPECT_EQ(a().facts.last_map_number, c.row_after);
    ASSERT_TRUE(map()->open_map_image);
    // The new map must carry a fit worked out from its own image, not the one of the map it
    // replaced.
    EXPECT_NEAR(map()->correct_scale, map()->fit_scale(*map()->open_map_image), 1e-12);
    EXPECT_EQ(map()->image_xscale, map()->correct_scale);
  }
}

// The amount needed lies between 34 and 36 percent of the width. A finger moving left brings the
// next row, one moving right the previous.
INSTANTIATE_TEST_SUITE_P(Travel, ViewerSwipe,
                         ::testing::Values(SwipeCase{"LeftUnder", 80, -34, 1, "Town 2"},
                                           SwipeCase{"LeftOver", 80, -36, 2, "Town 3"},
                                           SwipeCase{"RightUnder", 20, 34, 1, "Town 2"},
                                           SwipeCase{"RightOver", 20, 36, 0, "Town 1"}),
                         [](const auto& i) { return std::string(i.param.name); });

struct EndRowCase {
  const char* name;
  int rows;
  int row;
  double travel_pct;
};

class ViewerSwipeEnds : public ViewerTest, public ::testing::WithParamInterface<EndRowCase> {};

TEST_P(ViewerSwipeEnds, SwipePastTheEndGlidesBack) {
  const EndRowCase& c = GetParam();
  if (c.rows == 1) set_catalogue({"Only map"});
  open_row(c.row);
  // Starts near the side the finger moves away from, so the 50 percent of travel stays on the
  // screen: 85 to 35, or 15 to 65. That is more than a change of map needs, so only the lack of a
  // neighbour holds it back.
  float x1 = static_cast<float>(layout_unit_w(c.travel_pct < 0 ? 85 : 15));
  h.drag(x1, cy(), x1 + static_cast<float>(layout_unit_w(c.travel_pct)), cy(), 8);
  h.frames(3);
  // Three frames after the release the glide back is still running.
  EXPECT_EQ(map()->auto_swiping, 1);
  h.frames(d);
  EXPECT_EQ(a().map_screen.row, c.row);
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->swipe_move, "none");
  EXPECT_EQ(a().tables.catalogue.text(col::date, c.row), today());
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewerSwipeEnds,
                         ::testing::Values(EndRowCase{"FirstRowRight", 4, 0, 50},
                                           EndRowCase{"LastRowLeft", 4, 3, -50},
                                           EndRowCase{"OneRowLeft", 1, 0, -50},
                                           EndRowCase{"OneRowRight", 1, 0, 50}),
                         [](const auto& i) { return std::string(i.param.name); });

// Opening a row does not stamp its date at once; a tap without movement is enough to bring the
// stamp about.
TEST_F(ViewerTest, PlainTapEndsASwipeCycleWithTheDateStamped) {
  open_row(1);
  EXPECT_EQ(a().tables.catalogue.text(col::date, 1), "");
  h.tap(cx(), cy());
  h.frames(d + 2);
  EXPECT_EQ(a().tables.catalogue.text(col::date, 1), today());
  EXPECT_EQ(bar()->last_opened_date, today());
}

TEST_F(ViewerTest, SwipeFollowsTheFingerAfterTheDeadZoneWithNeighboursLoaded) {
  open_row(1);
  float x1 = 400;
  h.down(0, x1, cy());
  h.frames(1);
  // 3 percent is inside the dead zone of 4: the swipe has begun, but the map must not move yet.
  h.move(0, x1 - static_cast<float>(layout_unit_w(3)), cy());
  h.frames(1);
  EXPECT_EQ(map()->swiping, 1);
  EXPECT_EQ(map()->swiped_past_deadzone, 0);
  EXPECT_EQ(map()->x, screen_w() / 2);
  h.move(0, x1 - 100, cy());
  h.frames(1);
  EXPECT_EQ(map()->swiped_past_deadzone, 1);
  EXPECT_EQ(map()->map_swipe_init_dir, 1);
  // The dead zone is taken off the travel, so the map sets off from rest without a jump: 270 - 100
  // + 21.6 = 191.6.
  EXPECT_NEAR(map()->x, screen_w() / 2 - 100 + layout_unit_w(4), 1e-9);
  EXPECT_TRUE(map()->left_map_image);
  EXPECT_TRUE(map()->right_map_image);
  // Both neighbours are loaded, whichever way the finger goes, since it may still turn round.
  EXPECT_EQ(map()->left_map_row, 0);
  EXPECT_EQ(map()->right_map_row, 2);
  // Town 1 and Town 3 are both wide: width to W.
  EXPECT_NEAR(map()->map_swipe_left_scale, 0.225, 1e-9);
  EXPECT_NEAR(map()->map_swipe_right_scale, 0.225, 1e-9);
  h.up(0);
  h.frames(d + 2);
}

struct StripCase {
  const char* name;
  float start_pct, end_pct;
  bool swipes;
};

class ViewerLeftStrip : public ViewerTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(ViewerLeftStrip, FingerInTheLeftStripNeitherSwipesNorPans) {
  const StripCase& c = GetParam();
  open_row(1);
  h.down(0, static_cast<float>(layout_unit_w(c.start_pct)), cy());
  h.frames(1);
  // Six equal steps, so that in the second case the finger is seen to leave the strip: from 8.5
  // percent the first step already reaches 13.75.
  for (int i = 1; i <= 6; ++i) {
    h.move(0, static_cast<float>(layout_unit_w(c.start_pct + (c.end_pct - c.start_pct) * i / 6)),
           cy());
    h.frames(1);
  }
  EXPECT_EQ(map()->swiping, c.swipes ? 1 : 0);
  if (c.swipes) {
    // The swipe counts from a point outside the strip, not from where the finger went down.
    EXPECT_GT(map()->swipe_first_x, layout_unit_w(10));
  }
  EXPECT_EQ(bar()->hold, 0);
  h.up(0);
  h.frames(d + 2);
}

INSTANTIATE_TEST_SUITE_P(Strip, ViewerLeftStrip,
                         ::testing::Values(StripCase{"HeldInside", 9, 9.8f, false},
                                           StripCase{"MovesOut", 8.5f, 40, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewerTest, WithoutSwipingADragAtTheFitDoesNothingButPansWhenZoomed) {
  a().state<ViewerState>().can_swipe_maps = 0;
  open_row(1);
  // 300 of 540 pixels is far more than a swipe needs, so only the switch keeps the row unchanged.
  h.drag(400, cy(), 100, cy(), 8);
  h.frames(d + 2);
  EXPECT_EQ(a().map_screen.row, 1);
  EXPECT_EQ(map()->x, screen_w() / 2);
  EXPECT_EQ(map()->swiping, 0);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(2 * d + 4);
  h.down(0, 300, 500);
  h.frames(1);
  h.move(0, 250, 480);
  h.frames(1);
  EXPECT_EQ(map()->hold, 1);
  // A pan has no dead zone to take off: the map moves by the finger's full 50 pixels.
  EXPECT_NEAR(map()->x, screen_w() / 2 - 50, 1e-9);
  h.up(0);
  h.frames(1);
}

TEST_F(ViewerTest, MouseWheelZoomsAndTheAutoScaleCatchesItBelowTheFit) {
  open_row(0);
  double fitted = map()->correct_scale;
  h.wheel(1);
  // A notch adds 0.2 to the scale and does not multiply it: 0.225 becomes 0.425.
  EXPECT_NEAR(map()->image_xscale, fitted + 0.2, 1e-9);
  // A pinch goes on from the wheel's scale.
  pinch(100, 100, 2);
  EXPECT_NEAR(map()->image_xscale, fitted + 0.2, 1e-6);
  release_pinch();
  // Two notches take the scale from 0.425 to 0.025, above zero but below the fit, so the map then
  // scales itself back.
  h.wheel(-1);
  h.wheel(-1);
  EXPECT_GT(map()->image_xscale, 0);
  h.frames(8);
  EXPECT_NEAR(map()->image_xscale, fitted, 1e-12);
}

// The wheel zooms no further in or out than fingers can: many notches at once end at the scales
// where a pinch stops.
TEST_F(ViewerTest, MouseWheelStopsAtThePinchLimits) {
  open_row(0);
  double fitted = map()->image_xscale;
  // Fingers spreading to 10 times their distance, held: the pinch's largest scale.
  pinch(40, 400, 8);
  double pinch_max = map()->image_xscale;
  release_pinch();
  // Makes sure the pinch really zoomed before its result serves as the limit for the wheel.
  ASSERT_GT(pinch_max, fitted * 2);
  h.wheel(500);
  EXPECT_NEAR(map()->image_xscale, pinch_max, 1e-9 * pinch_max);
  h.wheel(1);
  EXPECT_NEAR(map()->image_xscale, pinch_max, 1e-9 * pinch_max) << "a notch past the limit";
  h.wheel(-1000);
  // Read before any further frames run, because they bring the map back to its fit.
  double wheel_min = map()->image_xscale;
  h.frames(d + 8);  // below its fit the map scales back to it
  ASSERT_TRUE(map());
  ASSERT_NEAR(map()->image_xscale, fitted, 1e-9);
  // Fingers closing to a hundredth of their distance, held (clear of the screen's left edge,
  // which takes the page): the smallest.
  pinch(400, 4, 8);
  ASSERT_TRUE(map());
  double pinch_min = map()->image_xscale;
  ASSERT_LT(pinch_min, fitted / 10);
  EXPECT_NEAR(wheel_min, pinch_min, 1e-9 * pinch_max);
  release_pinch();
}

// A scan of 8000 x 6000 pixels opens, fits and zooms like any map, and shows its pixels.
TEST_F(ViewerTest, LargeImageOpensAndZooms) {
  set_catalogue({"Big scan"}, std::string(TERRAVO_TEST_INPUTS) + "/map-8000x6000.jpg");
  open_row(0);
  ASSERT_TRUE(map()->open_map_image);
  EXPECT_EQ(map()->open_map_image->width(), 8000);
  double fitted = map()->correct_scale;
  EXPECT_NEAR(8000 * fitted, screen_w(), 1);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(2 * d + 4);
  pinch(60, 400, 6);
  release_pinch();
  h.frames(30);
  // The fit is 540 / 8000 = 0.0675. The double tap triples it and the pinch, asking for 6.67, is
  // held to 5 times that: 15 * 0.0675 = 1.0125, just above the scan's own size, so its full-size
  // tiles are needed.
  EXPECT_NEAR(map()->image_xscale, 15 * fitted, 1e-9);
  // The full-size tiles of the middle of the scan are decoded and drawn.
  ASSERT_TRUE(h.frames_until([&] { return !map()->images().tiles().busy(); }));
  EXPECT_GT(map()->images().tiles().drawable(), 0);
  // The red square at the scan's centre fills the middle of the viewport.
  Rgba p = h.pixel(static_cast<int>(map()->x), static_cast<int>(map()->y));
  EXPECT_GT(p.r, 180);
  EXPECT_LT(p.g, 90);
}

// A strip wider than the largest texture is kept scaled down but measured, fitted and drawn at its
// own size: green on its left half, blue on its right.
TEST_F(ViewerTest, ImageWiderThanTheTextureLimitKeepsItsSize) {
  std::string strip = std::string(TERRAVO_TEST_INPUTS) + "/strip-17000x100.png";
  // With a larger texture limit the strip would fit whole and the scaled-down path would not be
  // tested.
  ASSERT_LT(a().r().max_texture_size(), 17000);
  set_catalogue({"Long road"}, strip);
  open_row(0);
  ASSERT_TRUE(map()->open_map_image);
  EXPECT_EQ(map()->open_map_image->width(), 17000);
  EXPECT_EQ(map()->open_map_image->height(), 100);
  EXPECT_NEAR(17000 * map()->correct_scale, screen_w(), 1);
  int y = static_cast<int>(cy());
  // At a scale of 540 / 17000 the strip is only about 3 pixels high, so a small error in its
  // vertical place would make these samples miss it.
  Rgba left = h.pixel(static_cast<int>(screen_w() * 0.25), y);
  Rgba right = h.pixel(static_cast<int>(screen_w() * 0.75), y);
  EXPECT_GT(left.g, 130);
  EXPECT_LT(left.b, 90);
  EXPECT_GT(right.b, 170);
  EXPECT_LT(right.g, 90);
}

TEST_F(ViewerTest, MissingImageLeavesThePageEmptyAndSwipesOn) {
  set_catalogue({"Lost", "Found"});
  a().tables.catalogue.set(col::image, 0, std::string("no-such-map.jpg"));
  open_row(0);
  EXPECT_FALSE(map()->open_map_image);
  Rgba p = h.pixel(static_cast<int>(cx()), static_cast<int>(cy()));
  // An empty page is plain white: all three channels at 255.
  EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
  // Zoom in and out again on the empty page, then swipe to the next row.
  for (int i = 0; i < 2; ++i) {
    double_tap(cx(), cy(), cx(), cy());
    h.frames(2 * d + 4);
  }
  pinch(100, 200, 4);
  pinch(200, 100, 4);
  release_pinch();
  h.frames(10);
  // The fit exists without an image too, and the gestures must bring the scale back to exactly
  // that value.
  EXPECT_EQ(map()->image_xscale, map()->correct_scale);
  h.drag(static_cast<float>(layout_unit_w(85)), cy(), static_cast<float>(layout_unit_w(20)), cy(),
         8);
  h.frames(d + 2);
  EXPECT_EQ(a().map_screen.row, 1);
  ASSERT_TRUE(h.frames_until([&] { return map()->image_settled(); }));
  EXPECT_TRUE(map()->open_map_image);
}
