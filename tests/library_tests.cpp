#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/catalogue.h"
#include "core/metrics.h"
#include "core/store.h"
#include "harness.h"
#include "library/library_grid.h"
#include "platform/files.h"
#include "platform/key_file.h"

namespace {

// Fills the catalogue with sections of the given sizes, labels 1.. in each, titles "Map ROW".
void fill_catalogue(App& a, LibraryGrid& lib, const std::vector<int>& counts) {
  int rows = 0;
  for (int c : counts) rows += c;
  a.tables.catalogue_sections = Table(2, static_cast<int>(counts.size()));
  a.tables.catalogue = Table(11, rows);
  int r = 0;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    std::string name = "Section " + std::to_string(s);
    a.tables.catalogue_sections.set(0, static_cast<int>(s), name);
    a.tables.catalogue_sections.set(1, static_cast<int>(s), static_cast<double>(counts[s]));
    for (int k = 0; k < counts[s]; ++k, ++r) {
      for (int c = 0; c < 11; ++c) a.tables.catalogue.set(c, r, std::string());
      a.tables.catalogue.set(col::label, r, std::to_string(k + 1));
      a.tables.catalogue.set(col::title, r, "Map " + std::to_string(r));
      a.tables.catalogue.set(col::section, r, name);
      a.tables.catalogue.set(col::shown, r, 1.0);
    }
  }
  lib.set_library_section_stats();
}

struct Library : ::testing::Test {
  AppHarness h;
  LibraryGrid* lib = nullptr;
  void SetUp() override {
    h.frames(3);
    lib = h.app().world.find<LibraryGrid>();
    ASSERT_NE(lib, nullptr);
  }
  LibraryGrid::BoxPlace box(int s, int k) { return lib->box_place(s, k); }
  void tap_box(int s, int k, float dx = 0, float dy = 0) {
    auto b = box(s, k);
    h.down(0, static_cast<float>(b.cx), static_cast<float>(b.cy));
    h.frames(1);
    h.move(0, static_cast<float>(b.cx + dx), static_cast<float>(b.cy + dy));
    h.up(0);
    h.frames(2);
  }
  void catalogue(const std::vector<int>& counts) { fill_catalogue(h.app(), *lib, counts); }
};

}  // namespace

TEST_F(Library, DemoCatalogueShowsItsSectionsAndLabels) {
  auto& s = lib->sections();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].title, "Maps");
  EXPECT_EQ(s[0].count, 3);
  EXPECT_EQ(s[1].title, "Blank");
  EXPECT_EQ(s[1].count, 1) << "the stored count 0 is not used";
  EXPECT_EQ(h.app().tables.catalogue.text(col::label, box(1, 0).row), "1");
  EXPECT_EQ(box(1, 0).row, 3);
}

TEST_F(Library, SectionsReserveOneRowMoreThanFullRows) {
  // With eight boxes in a row, the height covers count / 8 + 1 rows in whole numbers: 7 gives 1, 8
  // gives 2 and 16 gives 3. An exact multiple therefore keeps an empty row, and an empty section
  // still keeps one.
  struct Case {
    int count, rows;
  } cases[] = {{7, 1}, {8, 2}, {9, 2}, {0, 1}, {16, 3}};
  for (auto c : cases) {
    catalogue({c.count});
    const auto& sec = lib->sections()[0];
    double expected = std::round(lib->heading_height + lib->small_spacing + lib->box_step * c.rows);
    EXPECT_EQ(sec.height, expected) << c.count;
  }
}

TEST_F(Library, TapOnABoxOpensItsRow) {
  tap_box(0, 1);
  App& a = h.app();
  EXPECT_EQ(a.map_screen.row, 1);
  EXPECT_EQ(a.facts.last_map_number, 1);
  EXPECT_EQ(a.facts.last_map_used_name, "Town 2");
  EXPECT_EQ(a.map_screen.open, 1);
  EXPECT_EQ(a.input_gate.free, 0);
  EXPECT_NE(a.log.text.find("Opening map row 1"), std::string::npos);
  auto kf = key_file_open(h.data_dir() + "/game-data.ini");
  EXPECT_EQ(kf->read_real("data", "last_map_number", -1), 1);
  EXPECT_EQ(kf->read_string("msg", "last_map_used_name", ""), "Town 2");
}

TEST_F(Library, OnlyAnAlmostVerticallyStillTouchOpensABox) {
  struct Case {
    float dx, dy;
    bool opens;
  } cases[] = {{0, 9, true}, {15, -9, true}, {0, 10, false}, {0, -10, false}, {0, 25, false}};
  for (auto c : cases) {
    AppHarness fresh;
    fresh.frames(3);
    auto* l = fresh.app().world.find<LibraryGrid>();
    auto b = l->box_place(0, 0);
    // A press, then the release moved by (dx, dy) but still inside the box.
    float x = static_cast<float>(b.cx - c.dx / 2), y = static_cast<float>(b.cy - c.dy / 2);
    fresh.down(0, x, y);
    fresh.frames(1);
    fresh.move(0, x + c.dx, y + c.dy);
    fresh.up(0);
    fresh.frames(2);
    EXPECT_EQ(fresh.app().map_screen.open, c.opens ? 1 : 0) << c.dx << "," << c.dy;
  }
}

// Taps 1.5 pixels inside each edge of a box of the second section (the first box row and the
// second, so that both the section's and the row's offsets count), and in the gap beside it: a
// box takes its whole pitch, the box and half the gap on each side.
TEST(LibraryTaps, ATapNearAnyEdgeOfABoxOpensThatBox) {
  struct Case {
    const char* where;
    double fx, fy;  // the tap's offset from the box's centre, in half box widths
    double inset;   // pixels towards the centre (negative: past the edge)
    bool opens;
  } cases[] = {{"left edge", -1, 0, 1.5, true},        {"right edge", 1, 0, 1.5, true},
               {"top edge", 0, -1, 1.5, true},         {"bottom edge", 0, 1, 1.5, true},
               {"top left corner", -1, -1, 1.5, true}, {"gap on the right", 1, 0, -2, true}};
  for (int k : {3, 8}) {
    for (const Case& c : cases) {
      AppHarness h;
      h.frames(3);
      auto* lib = h.app().world.find<LibraryGrid>();
      ASSERT_NE(lib, nullptr);
      fill_catalogue(h.app(), *lib, {5, 9});
      h.frames(1);
      auto b = lib->box_place(1, k);
      double half = lib->box_width / 2;
      auto towards = [&](double f) { return f * (half - c.inset); };
      h.tap(static_cast<float>(b.cx + towards(c.fx)), static_cast<float>(b.cy + towards(c.fy)));
      h.frames(2);
      App& a = h.app();
      std::string at = std::string(c.where) + " of box " + std::to_string(k);
      if (!c.opens) {
        EXPECT_EQ(a.map_screen.open, 0) << at;
        continue;
      }
      EXPECT_EQ(a.map_screen.open, 1) << at;
      EXPECT_EQ(a.map_screen.row, 5 + k) << at;
      EXPECT_EQ(a.facts.last_map_used_name, "Map " + std::to_string(5 + k)) << at;
      EXPECT_NE(a.log.text.find("Pressed section 1 box " + std::to_string(k)), std::string::npos)
          << at;
    }
  }
}

TEST_F(Library, TapAboveTheGridTopOpensNothing) {
  // Scroll the content up so that the first box row sits under the search bar.
  lib->scroll.offset = -(box(0, 0).cy - lib->grid_top + 5);
  auto b = box(0, 0);
  ASSERT_LT(b.cy, lib->grid_top);
  h.tap(static_cast<float>(b.cx), static_cast<float>(b.cy));
  h.frames(1);
  EXPECT_EQ(h.app().map_screen.open, 0);
}

TEST_F(Library, ASecondTapWhileAMapIsOutOpensNothing) {
  tap_box(0, 0);
  ASSERT_EQ(h.app().map_screen.row, 0);
  h.app().input_gate.free = 1;  // even with the gate open, the map screen holds the boxes
  tap_box(0, 2);
  EXPECT_EQ(h.app().map_screen.row, 0);
}

TEST_F(Library, DimmedBoxesStillOpen) {
  h.app().tables.catalogue.set(col::shown, 2, 0.0);
  tap_box(0, 2);
  EXPECT_EQ(h.app().map_screen.row, 2);
}

TEST_F(Library, BoxesAreDrawnInTheThemeAndDimmedAtHalfOpacity) {
  h.app().tables.catalogue.set(col::shown, 1, 0.0);
  h.frames(1);
  auto near_corner = [&](int k) {
    auto b = box(0, k);
    return h.pixel(static_cast<int>(b.cx - lib->box_width / 3),
                   static_cast<int>(b.cy + lib->box_width / 3));
  };
  Rgba full = near_corner(0), dim = near_corner(1);
  EXPECT_EQ(full.r, 15);
  EXPECT_EQ(full.g, 196);
  EXPECT_EQ(full.b, 40);
  EXPECT_NEAR(dim.r, (15 + 255) / 2, 2);
  EXPECT_NEAR(dim.g, (196 + 255) / 2, 2);
  EXPECT_NEAR(dim.b, (40 + 255) / 2, 2);
}

// A label keeps the font its length gives it where that leaves a tenth of the box free on each
// side and is readable; a four-character label, which would be 13 pixels, gets 11 points.
TEST_F(Library, LabelFontFollowsTheLabelLengthWhileItKeepsTheRules) {
  EXPECT_EQ(lib->label_font_for("1"), lib->label_font[0]);
  EXPECT_EQ(lib->label_font_for("123"), lib->label_font[1]);
  EXPECT_NE(lib->label_font_for("1234"), lib->label_font[2]);
  EXPECT_EQ(lib->label_font_for("1234"), lib->least_label_font());
  EXPECT_EQ(lib->label_font_for("12345"), lib->least_label_font());
  EXPECT_GE(font_pixels(lib->label_font_for("1234")), pt(11));
  Renderer& r = h.app().r();
  EXPECT_LE(r.text_width(lib->label_font_for("88"), "88"), lib->box_width * 0.8);
}

// A row's labels read as one set: a long label in a row takes its whole row to its size, and the
// next row keeps its own.
TEST_F(Library, ARowsLabelsShareTheSizeOfItsLongest) {
  catalogue({20});
  App& a = h.app();
  int boxes_per_row = h.app().settings.box_number_width;
  a.tables.catalogue.set(col::label, box(0, 2).row, std::string("C333"));
  a.tables.catalogue.set(col::label, box(0, boxes_per_row + 1).row, std::string("12"));
  h.frames(1);
  for (int k = 0; k < boxes_per_row; ++k)
    EXPECT_EQ(lib->row_label_font(0, k), lib->label_font_for("C333")) << k;
  for (int k = boxes_per_row; k < 2 * boxes_per_row; ++k)
    EXPECT_EQ(lib->row_label_font(0, k), lib->label_font_for("12")) << k;
  EXPECT_NE(lib->label_font_for("C333"), lib->label_font_for("12"));
}

// Scrolled through the whole list a few pixels at a time, every heading on the screen is whole:
// at its full height, below the search bar, in its full colour (not faded), and a heading is
// always pinned under the search bar once the list is scrolled.
TEST_F(Library, HeadingsAreShownWholeOrNotAtAll) {
  catalogue({20, 20, 20, 20});
  App& a = h.app();
  a.facts.maps_downloaded = 1;
  lib->set_library_section_stats();
  a.record_layout();
  h.frames(1);
  double full = 0;
  for (const LayoutElement& e : a.last_layout()->elements())
    if (e.text == "Section 0") full = e.rect.h;
  ASSERT_GT(full, 0);
  for (double offset = -1; offset > -lib->scroll.max_scroll; offset -= 7) {
    lib->scroll.offset = offset;
    a.record_layout();
    h.frames(1);
    lib->scroll.offset = offset;
    int headings = 0;
    for (const LayoutElement& e : a.last_layout()->elements()) {
      if (e.text.rfind("Section ", 0) != 0) continue;
      ++headings;
      EXPECT_EQ(e.rect.h, full) << e.text << " at " << offset;
      EXPECT_GE(e.rect.y, lib->grid_top) << e.text << " at " << offset;
      bool full_colour = false;
      for (int y = static_cast<int>(e.rect.y); y < e.rect.bottom() && !full_colour; ++y)
        for (int x = static_cast<int>(e.rect.x); x < e.rect.right() && !full_colour; ++x) {
          Rgba p = h.pixel(x, y);
          full_colour = std::abs(p.r - 15) < 8 && std::abs(p.g - 196) < 8 && std::abs(p.b - 40) < 8;
        }
      EXPECT_TRUE(full_colour) << e.text << " faded at " << offset;
    }
    EXPECT_GE(headings, 1) << offset;
    EXPECT_TRUE(a.last_layout()->faults(44).empty())
        << offset << ": " << a.last_layout()->faults(44)[0];
  }
}

TEST_F(Library, RowsOfAnUnknownSectionAreCountedNowhere) {
  catalogue({2, 2});
  h.app().tables.catalogue.set(col::section, 1, std::string("Elsewhere"));
  lib->set_library_section_stats();
  EXPECT_EQ(lib->sections()[0].count, 1);
  EXPECT_EQ(lib->sections()[1].count, 2);
  EXPECT_EQ(box(1, 0).row, 1) << "boxes are assigned by position";
}

TEST_F(Library, DraggingScrollsAndDoesNotOpen) {
  catalogue({60, 60});
  double before = lib->scroll.offset;
  auto b = box(0, 8);
  h.drag(static_cast<float>(b.cx), static_cast<float>(b.cy), static_cast<float>(b.cx),
         static_cast<float>(b.cy - 300), 10);
  EXPECT_LT(lib->scroll.offset, before - 250);
  EXPECT_EQ(h.app().map_screen.open, 0);
}

TEST_F(Library, BackKeyDoesNothingOnTheLibrary) {
  h.back();
  h.frames(2);
  EXPECT_EQ(h.app().map_screen.open, 0);
  EXPECT_EQ(h.app().input_gate.free, 1);
  EXPECT_EQ(lib->can_press_box, 1);
}

TEST_F(Library, BoxesPerRowChangeRebuildsAndIsStored) {
  h.app().settings.box_number_width = 4;
  lib->set_library_box_width();
  EXPECT_GT(lib->box_width, 100);
  EXPECT_LE(lib->box_width * 4 + lib->box_gap * 5, h.app().screen.w + 1);
  store_settle();
  auto kf = key_file_open(h.data_dir() + "/game-data.ini");
  EXPECT_EQ(kf->read_real("data", "box_number_width", 0), 4);
}

TEST(LibraryPaths, MovedImagesAreRepairedShortlyAfterStart) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  std::string moved = a.storage.maps_folder + "north.jpg";
  ASSERT_TRUE(files::write_atomic(moved, "x"));
  a.tables.catalogue = Table(11, 2);
  a.tables.catalogue.set(col::image, 0, std::string("\\old\\place\\Maps\\north.jpg"));
  a.tables.catalogue.set(col::file, 0, std::string("north.jpg"));
  a.tables.catalogue.set(col::image, 1, std::string("\\old\\place\\Maps\\south.jpg"));
  a.tables.catalogue.set(col::file, 1, std::string(""));
  save_catalogue();
  store_save_key("data", "mapsDownloaded", 1.0);
  h.relaunch();
  EXPECT_EQ(h.app().tables.catalogue.text(col::image, 0), "\\old\\place\\Maps\\north.jpg");
  // The look-ups run on a worker; the repair comes in a frame's poll step after them.
  ASSERT_TRUE(
      h.frames_until([&] { return h.app().tables.catalogue.text(col::image, 0) == moved; }));
  EXPECT_EQ(h.app().tables.catalogue.text(col::image, 1), "\\old\\place\\Maps\\south.jpg");
  EXPECT_NE(h.app().log.text.find("Repaired 1 map paths"), std::string::npos);
}

TEST(Catalogue, ShortTitleDropsOneFinalImageExtension) {
  // The extension goes whatever its case, but a title with an earlier ".jpg" in it stays whole,
  // even when that is part of a longer word as in "a.jpgb.jpg". ".jpeg" is not treated as an
  // extension to drop.
  struct Case {
    const char* title;
    const char* shown;
  } cases[] = {{"North.jpg", "North"},
               {"North.JPG", "North"},
               {"Map.Png", "Map"},
               {"a.jpg.jpg", "a.jpg.jpg"},
               {"a.jpgb.jpg", "a.jpgb.jpg"},
               {"Town 1", "Town 1"},
               {".jpg", ""},
               {"x.jpeg", "x.jpeg"}};
  for (auto c : cases) EXPECT_EQ(short_title(c.title), c.shown) << c.title;
}

TEST(Catalogue, DeleteAllRemovesMapsAndStoreAndRestarts) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  ASSERT_TRUE(files::write_atomic(a.storage.maps_folder + "x.png", "x"));
  delete_all_maps();
  h.frames(2);
  EXPECT_FALSE(std::filesystem::exists(h.data_dir() + "/Maps/x.png"));
  EXPECT_TRUE(std::filesystem::exists(h.data_dir() + "/Update"));
  // Start-up ran again as a first run: a fresh store and a new welcome notice.
  EXPECT_EQ(h.app().facts.launch_count, 0);
  ASSERT_EQ(h.app().tables.inbox_notices.height(), 1);
  EXPECT_EQ(h.app().tables.inbox_notices.text(1, 0), "Welcome");
}

TEST(Catalogue, DeleteAllWithAnEmptyCatalogueDoesNothing) {
  AppHarness h;
  h.frames(2);
  h.app().tables.catalogue = Table(11, 0);
  h.app().tables.inbox_notices.set(4, 0, 1.0);
  delete_all_maps();
  h.frames(2);
  EXPECT_TRUE(std::filesystem::exists(h.data_dir() + "/game-data.ini"));
  EXPECT_EQ(h.app().tables.inbox_notices.number(4, 0), 1) << "no restart happened";
}
