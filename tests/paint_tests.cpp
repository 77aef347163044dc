// Painting on a map, driven as a user's fingers do it on the real app: where strokes land, what
// is saved and when, the fade without saving, the clear, the rainbow colours, the size factor,
// the drawing staying put while the map zooms, and the tools' row that no stroke starts from.
#include <gtest/gtest.h>

#include <filesystem>

#include "annotations/do_not_call_panel.h"
#include "annotations/notes_button.h"
#include "annotations/notes_editor.h"
#include "paint_fixture.h"
#include "viewer/map_back_button.h"
#include "viewer/map_images.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Colour magenta = make_colour(200, 0, 200);

std::vector<std::string> folder_entries(const std::string& app_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(files::to_fs(app_folder), ec))
    names.push_back(e.path().filename().string());
  return names;
}

// A map opened on the default desktop screen with painting on, the brush magenta.
class PaintTest : public ::testing::Test, public PaintFixture {
 protected:
  void SetUp() override {
    open_row(1);
    start_painting();
    paint()->brush_colour = magenta;
  }
  // A horizontal stroke across the middle of the screen at height y.
  void across(double y) { stroke(screen_w() * 0.2, y, screen_w() * 0.8, y, 16); }
};

// --- Where a stroke lands ---

struct Screen {
  const char* name;
  DeviceKind device;
  int width, height;
  friend void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
};

class StrokePlacement : public ::testing::TestWithParam<Screen> {};

TEST_P(StrokePlacement, LandsExactlyUnderTheFinger) {
  const Screen& s = GetParam();
  PaintFixture f(HarnessOptions{.device = s.device, .width = s.width, .height = s.height});
  f.open_row(1);
  f.start_painting();
  f.paint()->brush_colour = magenta;
  double y = std::round(f.screen_h() * 0.6), mid = std::round(f.screen_w() / 2);
  f.stroke(f.screen_w() * 0.2, y, f.screen_w() * 0.8, y, 20);
  EXPECT_EQ(f.paint()->layer_top,
            std::round(2 + f.a().screen.status_bar_h + f.a().screen.banner_height));
  double r = f.paint()->width / 2;
  // The layer holds the stroke at the finger's height, no higher and no lower ...
  EXPECT_TRUE(f.painted_at(mid, y));
  EXPECT_TRUE(f.painted_at(mid, y - r + 2));
  EXPECT_TRUE(f.painted_at(mid, y + r - 2));
  EXPECT_FALSE(f.painted_at(mid, y - r - 2));
  EXPECT_FALSE(f.painted_at(mid, y + r + 2));
  // ... and the screen shows it right there.
  EXPECT_TRUE(same_colour(f.h().pixel(static_cast<int>(mid), static_cast<int>(y)), magenta));
  EXPECT_TRUE(
      same_colour(f.h().pixel(static_cast<int>(mid), static_cast<int>(y - r + 2)), magenta));
  EXPECT_FALSE(
      same_colour(f.h().pixel(static_cast<int>(mid), static_cast<int>(y - r - 2)), magenta, 30));
}

INSTANTIATE_TEST_SUITE_P(
    StatusBars, StrokePlacement,
    ::testing::Values(Screen{"DesktopStatusBar20", DeviceKind::desktop, 540, 960},
                      Screen{"AndroidNoStatusBar", DeviceKind::android, 720, 1280},
                      Screen{"IphonePlusStatusBar60", DeviceKind::ios, 1242, 2208},
                      Screen{"IphoneStatusBar40", DeviceKind::ios, 750, 1334}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PaintTest, TheFirstTwoFramesOfAStrokePutNothingIntoTheLayer) {
  double y = 500;
  h().down(0, 100, static_cast<float>(y));
  h().frames(1);
  h().move(0, 200, static_cast<float>(y));
  h().frames(1);
  EXPECT_FALSE(painted_at(150, y));
  EXPECT_EQ(paint()->released, 0);
  h().move(0, 300, static_cast<float>(y));
  h().frames(1);
  // Only the stretch from the second frame's point on is drawn.
  EXPECT_FALSE(painted_at(150, y));
  EXPECT_TRUE(painted_at(250, y));
  h().up(0);
  h().frames(1);
  EXPECT_EQ(paint()->released, 2);
}

// --- Saving, fading and clearing ---

TEST_F(PaintTest, EndingPaintingSavesTheRowsFileAndReopeningShowsIt) {
  across(500);
  end_painting();
  std::string path = drawing_file(1);
  EXPECT_TRUE(files::exists(path));
  EXPECT_EQ(a().tables.catalogue.text(col::drawing, 1), path);
  EXPECT_EQ(cell_text(stored_drawing_cell(1)), path);
  EXPECT_TRUE(log_has("Saved the drawing of map row 1"));
  EXPECT_EQ(a().settings.last_brush_colour, magenta);
  EXPECT_NE(h().store_text().find("global.lastDrawingColUsed = " + std::to_string(magenta)),
            std::string::npos);

  h().back();
  h().frames(40);
  ASSERT_FALSE(paint());
  open_row(1);
  EXPECT_TRUE(painted_at(screen_w() / 2, 500));
  EXPECT_TRUE(same_colour(h().pixel(static_cast<int>(screen_w() / 2), 500), magenta));
  // The brush starts with the colour last used.
  EXPECT_EQ(paint()->brush_colour, magenta);
  h().back();
  h().frames(40);
  // Another row has a drawing of its own, none yet.
  open_row(2);
  EXPECT_FALSE(painted_at(screen_w() / 2, 500));
}

TEST_F(PaintTest, WithoutSavingTheDrawingFadesOutOverTwentyFramesAndNothingIsWritten) {
  across(500);
  a().settings.save_map_drawings = 0;
  press_paint_icon();
  auto* p = paint();
  EXPECT_EQ(p->fading, 1);
  EXPECT_NEAR(p->layer_alpha, 0.95, 1e-9);
  h().frames(18);
  EXPECT_NEAR(p->layer_alpha, 0.05, 1e-9);
  EXPECT_TRUE(painted_at(screen_w() / 2, 500));
  // While it fades, the icon does not start painting again.
  h().down(0, static_cast<float>(p->x), static_cast<float>(p->y));
  h().frames(1);
  EXPECT_EQ(p->active, 0);
  EXPECT_EQ(p->layer_alpha, 0);
  EXPECT_TRUE(p->layer);
  h().up(0);
  h().frames(1);
  EXPECT_FALSE(p->layer);
  EXPECT_EQ(p->fading, 0);
  EXPECT_EQ(p->layer_alpha, 1);
  EXPECT_TRUE(folder_entries(a().storage.drawings_folder).empty());
  EXPECT_EQ(a().tables.catalogue.text(col::drawing, 1), "");
}

TEST_F(PaintTest, ClearDeletesTheSavedFileAtOnceAndASaveAfterItWritesNone) {
  across(500);
  end_painting();
  std::string path = drawing_file(1);
  ASSERT_TRUE(files::exists(path));
  start_painting();
  tap_tool(tools().clear_x);
  // Gone before painting ends: nothing on disk, column 1 is 0 in memory and in the store, and
  // the reader finds nothing to load.
  EXPECT_FALSE(files::exists(path));
  EXPECT_TRUE(folder_entries(a().storage.drawings_folder).empty());
  EXPECT_EQ(a().tables.catalogue.get(col::drawing, 1), Cell(0.0));
  EXPECT_EQ(stored_drawing_cell(1), Cell(0.0));
  EXPECT_FALSE(painted_at(screen_w() / 2, 500));
  EXPECT_EQ(paint()->empty_surface, 1);
  auto loaded = paint()->create_paint_surface();
  EXPECT_EQ(loaded, paint()->layer);

  end_painting();
  EXPECT_FALSE(files::exists(path));
  EXPECT_EQ(a().tables.catalogue.text(col::drawing, 1), path);
  h().back();
  h().frames(40);
  open_row(1);
  EXPECT_FALSE(paint()->layer);
  start_painting();
  EXPECT_FALSE(painted_at(screen_w() / 2, 500));
}

TEST_F(PaintTest, BackEndsPaintingAndSavesWithoutClosingTheMap) {
  across(500);
  h().back();
  EXPECT_EQ(paint()->active, 0);
  EXPECT_EQ(a().state<ViewerState>().painting_on, 0);
  h().frames(2);
  EXPECT_TRUE(bar());
  EXPECT_TRUE(files::exists(drawing_file(1)));
}

TEST_F(PaintTest, ClosingTheMapWhilePaintingSavesBeforeTheToolGoes) {
  across(500);
  auto* back = a().world.find<MapBackButton>();
  h().tap(static_cast<float>(back->x), static_cast<float>(back->y));
  h().frames(2);
  EXPECT_FALSE(paint());
  EXPECT_TRUE(files::exists(drawing_file(1)));
  EXPECT_EQ(a().settings.last_brush_colour, magenta);
}

TEST_F(PaintTest, QuittingWhilePaintingKeepsTheDrawing) {
  across(500);
  std::string path = drawing_file(1);
  h().relaunch();
  EXPECT_TRUE(files::exists(path));
}

TEST_F(PaintTest, OpeningTheNotesEndsPaintingWithASaveAndTheSavedDrawingComesBack) {
  across(500);
  auto* notes_icon = a().world.find<NotesButton>();
  h().tap(static_cast<float>(notes_icon->x), static_cast<float>(notes_icon->y));
  EXPECT_EQ(a().state<ViewerState>().notes_open, 1);
  EXPECT_EQ(a().state<ViewerState>().painting_on, 0);
  EXPECT_EQ(paint()->active, 0);
  EXPECT_EQ(paint()->fading, 1);
  h().frames(1);
  EXPECT_TRUE(files::exists(drawing_file(1)));
  for (int i = 0; i < 40 && paint()->fading; ++i) h().frames(1);
  h().frames(1);
  // Freed after its fade and built again from the file.
  ASSERT_TRUE(paint()->layer);
  EXPECT_TRUE(painted_at(screen_w() / 2, 500));
}

TEST(PaintPanels, StartingToPaintClosesTheNotesEditor) {
  PaintFixture f;
  f.open_row(1);
  auto* notes_icon = f.a().world.find<NotesButton>();
  f.h().tap(static_cast<float>(notes_icon->x), static_cast<float>(notes_icon->y));
  f.h().frames(20);
  ASSERT_TRUE(f.a().world.exists<NotesEditor>());
  f.start_painting();
  EXPECT_EQ(f.a().state<ViewerState>().notes_open, 0);
  EXPECT_EQ(f.a().state<ViewerState>().painting_on, 1);
  f.h().frames(2);
  EXPECT_FALSE(f.a().world.exists<NotesEditor>());
  EXPECT_EQ(notes_icon->can, 1);
}

// --- Rainbow and size ---

TEST_F(PaintTest, RainbowSegmentsTakeTheSeventeenColoursInOrderAndStartAgain) {
  const Colour expected[17] = {
      make_colour(255, 55, 55),  make_colour(255, 107, 55), make_colour(255, 168, 55),
      make_colour(255, 254, 55), make_colour(248, 255, 55), make_colour(177, 255, 55),
      make_colour(111, 255, 55), make_colour(55, 255, 196), make_colour(55, 255, 240),
      make_colour(55, 215, 255), make_colour(55, 140, 255), make_colour(70, 55, 255),
      make_colour(93, 55, 255),  make_colour(182, 55, 255), make_colour(248, 55, 255),
      make_colour(255, 55, 159), make_colour(255, 55, 93)};
  a().settings.rainbow_brush = 1;
  paint()->width = 6;
  const double x0 = 60, y = 500, step = 20;
  const int segments = 19;
  h().down(0, static_cast<float>(x0), static_cast<float>(y));
  h().frames(2);
  for (int k = 1; k <= segments; ++k) {
    h().move(0, static_cast<float>(x0 + step * k), static_cast<float>(y));
    h().frames(1);
  }
  h().up(0);
  h().frames(1);
  for (int k = 0; k < segments; ++k) {
    Rgba p = layer_pixel(x0 + step * k + step / 2, y);
    EXPECT_TRUE(same_colour(p, expected[k % 17]))
        << "segment " << k << ": (" << p.r << ", " << p.g << ", " << p.b << ")";
  }
  EXPECT_EQ(paint()->rainbow_step, segments % 17);
}

struct SizeCase {
  const char* name;
  double finger_x_share;
  double factor;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class BrushSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BrushSize, FactorFollowsTheFingerWithinItsLimits) {
  PaintFixture f;
  f.open_row(1);
  f.start_painting();
  auto* p = f.paint();
  float y = static_cast<float>(f.tools().tools_y);
  f.h().down(0, static_cast<float>(f.tools().size_x), y);
  f.h().frames(1);
  EXPECT_EQ(p->sizing, 1);
  f.h().move(0, static_cast<float>(f.screen_w() * GetParam().finger_x_share), y);
  f.h().frames(1);
  EXPECT_NEAR(p->preview_scale, GetParam().factor, 1e-9);
  EXPECT_NEAR(p->width, f.tools().preview_width * GetParam().factor, 1e-9);
  f.h().up(0);
  f.h().frames(1);
  EXPECT_EQ(p->sizing, 0);
  // Sizing never paints.
  EXPECT_FALSE(p->history.can_undo());
}

INSTANTIATE_TEST_SUITE_P(Edges, BrushSize,
                         ::testing::Values(SizeCase{"RightEdge", 1.0, 4.0 / 3},
                                           SizeCase{"LeftEdge", 0.0, 0.1},
                                           SizeCase{"ThreeEighths", 0.375, 0.5}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PaintTest, PickingFromTheStripSetsTheBrushAndTheSizeIconTakesIt) {
  double x = tools().strip_x + tools().strip_w * 0.3;
  tap_tool(x);
  Colour picked = paint()->brush_colour;
  EXPECT_NE(picked, magenta);
  // The screen shows that very colour on the strip's centre line.
  EXPECT_TRUE(
      same_colour(h().pixel(static_cast<int>(x), static_cast<int>(tools().tools_y)), picked, 2));
  EXPECT_TRUE(same_colour(
      h().pixel(static_cast<int>(tools().size_x), static_cast<int>(tools().tools_y)), picked, 2));
}

// --- The layer and the map ---

TEST_F(PaintTest, ZoomingTheMapNeitherMovesNorScalesTheDrawing) {
  across(500);
  end_painting();
  double r = paint()->width / 2;
  Rgba map_before = h().pixel(100, 700);
  h().tap(200, 700);
  h().frames(2);
  h().tap(200, 700);
  h().frames(40);
  ASSERT_GT(map()->image_xscale, map()->correct_scale * 2);
  // Panned sideways too: the map moves, the drawing does not.
  stroke(300, 650, 420, 560, 10);
  h().frames(20);
  ASSERT_GT(std::fabs(map()->x - screen_w() / 2), 20);
  Rgba map_after = h().pixel(100, 700);
  EXPECT_GT(std::abs(map_after.r - map_before.r) + std::abs(map_after.g - map_before.g) +
                std::abs(map_after.b - map_before.b),
            6);
  EXPECT_EQ(paint()->layer_x(), 0);
  EXPECT_TRUE(same_colour(h().pixel(static_cast<int>(screen_w() / 2), 500), magenta));
  EXPECT_TRUE(same_colour(
      h().pixel(static_cast<int>(screen_w() / 2), static_cast<int>(500 - r + 2)), magenta));
  EXPECT_FALSE(same_colour(
      h().pixel(static_cast<int>(screen_w() / 2), static_cast<int>(500 - r - 3)), magenta, 30));
}

TEST_F(PaintTest, TheLayerFollowsThePageSideways) {
  across(500);
  end_painting();
  // The page dragged from the left edge takes the layer with it, at the same height.
  h().down(0, 10, 600);
  h().frames(1);
  h().move(0, 60, 600);
  h().frames(1);
  EXPECT_EQ(bar()->hold, 1);
  EXPECT_NEAR(paint()->layer_x(), bar()->page_offset, 1e-9);
  int shifted = static_cast<int>(screen_w() / 2 + bar()->page_offset);
  EXPECT_TRUE(same_colour(h().pixel(shifted, 500), magenta));
  h().up(0);
  h().frames(30);
}

struct StartCase {
  const char* name;
  // Where the touch begins: on the tools' centre line, just above or below the lowest line a
  // stroke may begin from, in the title bar.
  enum { row, above_limit, below_limit, title_bar } where;
  bool paints;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StrokeStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(StrokeStart, OnlyTouchesBelowTheToolsStartAStroke) {
  PaintFixture f;
  f.open_row(1);
  f.start_painting();
  App& a = f.a();
  double tools_y = a.screen.status_bar_h + a.screen.banner_height * 1.5,
         limit = tools_y + layout_unit_w(8) / 2;
  double x = f.screen_w() * 0.70, y = 0;
  switch (GetParam().where) {
    case StartCase::row: y = tools_y; break;
    case StartCase::above_limit: y = std::floor(limit) - 1; break;
    case StartCase::below_limit: y = std::ceil(limit) + 1; break;
    case StartCase::title_bar:
      x = f.screen_w() / 2;
      y = f.a().screen.status_bar_h + f.a().screen.banner_height / 2;
      break;
  }
  f.stroke(x, y, x, y + 300, 15);
  EXPECT_EQ(f.painted_at(x, y + 200), GetParam().paints);
  EXPECT_EQ(f.paint()->history.can_undo(), GetParam().paints);
}

INSTANTIATE_TEST_SUITE_P(Places, StrokeStart,
                         ::testing::Values(StartCase{"OnTheToolRow", StartCase::row, false},
                                           StartCase{"AboveTheLimit", StartCase::above_limit,
                                                     false},
                                           StartCase{"BelowTheLimit", StartCase::below_limit, true},
                                           StartCase{"InTheTitleBar", StartCase::title_bar, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PaintTest, EraserMakesPixelsTransparentAndIsShownOnItsIcon) {
  across(500);
  tap_tool(tools().eraser_x);
  EXPECT_EQ(paint()->mode, "erase");
  stroke(screen_w() / 2, 400, screen_w() / 2, 600);
  EXPECT_EQ(layer_pixel(screen_w() / 2, 500).a, 0);
  EXPECT_TRUE(painted_at(screen_w() * 0.3, 500));
  tap_tool(tools().eraser_x);
  EXPECT_EQ(paint()->mode, "draw");
}

}  // namespace

namespace {

TEST(PaintSwipe, TheNeighboursSavedDrawingComesInWithItsMap) {
  PaintFixture f;
  f.open_row(2);
  f.start_painting();
  f.paint()->brush_colour = magenta;
  f.stroke(f.screen_w() * 0.2, 500, f.screen_w() * 0.8, 500, 16);
  f.end_painting();
  f.h().back();
  f.h().frames(40);
  f.open_row(1);
  // A user looks at the map a moment: the row beside it is decoded meanwhile.
  ASSERT_TRUE(f.h().frames_until([&] {
    const MapPicture* next = f.map()->images().find(2);
    return f.map()->image_settled() && next && next->settled();
  }));
  // A finger moving left, held past the dead zone: the next row slides in from the right.
  f.h().down(0, 400, 600);
  f.h().frames(1);
  for (float x = 380; x >= 140; x -= 20) {
    f.h().move(0, x, 600);
    f.h().frames(1);
  }
  auto* m = f.map();
  ASSERT_EQ(m->swiped_past_deadzone, 1);
  ASSERT_TRUE(f.map()->right_drawing_image);
  // The drawing's left edge stands at the neighbour page's left edge.
  double left = m->x + f.screen_w() / 2;
  int x = static_cast<int>(left + f.screen_w() * 0.3);
  ASSERT_LT(x, f.screen_w());
  EXPECT_TRUE(same_colour(f.h().pixel(x, 500), magenta));
  EXPECT_FALSE(same_colour(f.h().pixel(x, 530), magenta, 30));
  f.h().up(0);
  f.h().frames(40);
  // The swipe went through: the layer now is row 2's drawing, in place.
  EXPECT_EQ(f.a().map_screen.row, 2);
  EXPECT_TRUE(f.painted_at(f.screen_w() / 2, 500));
  EXPECT_TRUE(same_colour(f.h().pixel(static_cast<int>(f.screen_w() / 2), 500), magenta));
}

}  // namespace
