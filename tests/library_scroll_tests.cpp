#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "library/library_grid.h"
#include "library/search_bar.h"
#include "library/search_field.h"
#include "pack_catalogue.h"

// The library's box grid must reach its last box by dragging, from the first frame after
// start-up and after every change of the catalogue or the layout.

namespace {

enum class Before { nothing, box_size_change, search_typed, search_cancelled };

// sections holds one box count per section: {20, 24} makes two sections and 44 boxes. The last
// count must be above zero, because last_box() uses count - 1 as its index.
struct ScrollCase {
  const char* name;
  std::vector<int> sections;
  Before before;
};

std::ostream& operator<<(std::ostream& o, const ScrollCase& c) { return o << c.name; }

struct LibraryScroll : ::testing::TestWithParam<ScrollCase> {
  AppHarness h;
  LibraryGrid* lib = nullptr;

  void start(const std::vector<int>& sections) {
    h.frames(1);
    install_catalogue(h, sections);
    h.frames(3);
    lib = h.app().world.find<LibraryGrid>();
    ASSERT_NE(lib, nullptr);
  }
  void search(const std::string& text) {
    auto* bar = h.app().world.find<SearchBar>();
    h.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
    h.type(text);
    h.frames(2);
  }
  void cancel_search() {
    auto* bar = h.app().world.find<SearchBar>();
    h.tap(static_cast<float>(bar->cancel_x), static_cast<float>(bar->y));
    h.frames(2);
  }
  // One upward fling from low on the screen, left to settle.
  void fling_up() {
    float screen_w = static_cast<float>(h.app().screen.w),
          screen_h = static_cast<float>(h.app().screen.h);
    h.drag(screen_w / 2, screen_h * 0.85f, screen_w / 2, screen_h * 0.35f, 6);
    h.frames(45);
  }
  LibraryGrid::BoxPlace last_box() {
    int s = static_cast<int>(lib->sections().size()) - 1;
    return lib->box_place(s, lib->sections()[s].count - 1);
  }
  int max_scroll_of_layout() {
    return static_cast<int>(std::round(lib->total_height - h.app().screen.h + 80));
  }
};

TEST_P(LibraryScroll, FlingsReachTheLastBoxAndItStaysThere) {
  const ScrollCase& c = GetParam();
  start(c.sections);
  App& a = h.app();
  switch (c.before) {
    case Before::nothing: break;
    case Before::box_size_change:
      a.settings.box_number_width = 5;
      lib->set_library_box_width();
      h.frames(1);
      break;
    case Before::search_typed: search("street 1"); break;
    case Before::search_cancelled:
      search("street 1");
      cancel_search();
      break;
  }
  EXPECT_EQ(lib->scroll.max_scroll, max_scroll_of_layout());

  // Enough flings for the whole content, with a bound.
  int flings = std::min(60, static_cast<int>(lib->total_height / (0.5 * a.screen.h)) + 3);
  for (int i = 0; i < flings && last_box().cy + lib->box_width / 2 > a.screen.h; ++i) fling_up();
  h.frames(30);

  auto b = last_box();
  double half = lib->box_width / 2;
  EXPECT_LE(b.cy + half, a.screen.h) << "the last box stays below the screen";
  EXPECT_GE(b.cy - half, lib->grid_top) << "the last box went up under the search bar";
  // And it is drawn there: a point of the box left of its label has the box colour, at half
  // opacity when the search dims it.
  Rgba px = h.pixel(static_cast<int>(b.cx - half * 0.7), static_cast<int>(b.cy + half * 0.7));
  Colour theme = a.settings.theme_colour;
  bool dimmed = a.tables.catalogue.number(col::shown, b.row) == 0;
  auto expect = [&](int channel) { return dimmed ? (channel + 255) / 2 : channel; };
  EXPECT_NEAR(px.r, expect(colour_red(theme)), 4);
  EXPECT_NEAR(px.g, expect(colour_green(theme)), 4);
  EXPECT_NEAR(px.b, expect(colour_blue(theme)), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, LibraryScroll,
    ::testing::Values(
        ScrollCase{"maps4_after_start_up", {4}, Before::nothing},
        ScrollCase{"maps44_after_start_up", {20, 24}, Before::nothing},
        ScrollCase{"maps200_after_start_up", {25, 25, 25, 25, 25, 25, 25, 25}, Before::nothing},
        ScrollCase{"maps200_after_box_size_change",
                   {25, 25, 25, 25, 25, 25, 25, 25},
                   Before::box_size_change},
        ScrollCase{"maps200_while_searching", {100, 100}, Before::search_typed},
        ScrollCase{"maps200_after_search_cancelled", {100, 100}, Before::search_cancelled}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LibraryScrollLimit, HoldsTheContentHeightFromTheFirstFrameOfALargeCatalogue) {
  AppHarness h;
  h.frames(1);
  install_catalogue(h, std::vector<int>(40, 500));
  h.frames(1);
  auto* lib = h.app().world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->sections().size(), 40u);
  EXPECT_GT(lib->total_height, 100000);
  EXPECT_EQ(lib->scroll.max_scroll, std::round(lib->total_height - h.app().screen.h + 80));
}

}  // namespace

namespace {

// A long list fades out at the screen's bottom edge, where its boxes go on below; a short one
// does not fade at all.
TEST(LibraryFades, TheCutEdgeFadesWhereTheListGoesOn) {
  AppHarness h;
  h.frames(1);
  install_catalogue(h, {200});
  h.frames(3);
  auto* lib = h.app().world.find<LibraryGrid>();
  ASSERT_NE(lib, nullptr);
  const int screen_h = h.app().screen.h;
  const double band = std::round(lib->small_spacing * 2);  // the fade's depth: 4 % of the height
  const double half = lib->box_width / 2;
  // A box that the bottom edge cuts, tall enough above the fade to show its own colour.
  const LibraryGrid::BoxPlace* cut = nullptr;
  LibraryGrid::BoxPlace b{};
  for (int k = 0; k < lib->sections()[0].count && !cut; ++k) {
    b = lib->box_place(0, k);
    if (b.cy - half < screen_h - band - 4 && b.cy + half > screen_h) cut = &b;
  }
  ASSERT_NE(cut, nullptr) << "no box reaches past the bottom edge";
  int x = static_cast<int>(cut->cx - half / 2);
  Rgba at_edge = h.pixel(x, screen_h - 2),
       above = h.pixel(x, static_cast<int>(screen_h - band - 3));
  EXPECT_GT(at_edge.r, 200) << "faded towards white at the edge";
  EXPECT_EQ(above.g, 196) << "the box's own colour above the fade";
}

}  // namespace
