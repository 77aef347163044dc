// A catalogue of 20,000 maps through a real start-up: what the store kept comes back cell for
// cell, the first save after it writes the text a fresh encoding writes, and the library shows,
// scrolls, opens and searches it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "library/library_grid.h"
#include "library/search_bar.h"
#include "library/search_field.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"

namespace {

constexpr int rows = 20000, per_section = 100;

// Rows in sections of 100 whose cells hold what a catalogue holds: paths, notes with quotes,
// backslashes and non-ASCII text, a Do-Not-Call list (a table's text inside a cell), numbers of
// every form a store keeps (whole, fractional, negative, large).
Table big_catalogue(const std::string& maps_folder) {
  Table dnc(3, 3);
  for (int i = 0; i < 3; ++i) {
    dnc.set(0, i, "1" + std::to_string(i) + " \"Harbour\" Street");
    dnc.set(1, i, std::string("Do not call \\ ever"));
    dnc.set(2, i, 2024.0 + i);
  }
  std::string dnc_text = table_write(dnc);
  const double numbers[] = {
      1, 0.1, -2.5, 1e300, -0.0, 123456789012.0, std::numeric_limits<double>::denorm_min()};
  Table t(11, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 11; ++c) t.set(c, r, std::string());
    t.set(col::image, r, maps_folder + "map-" + std::to_string(r) + ".jpg");
    t.set(col::notes, r,
          "Gate \"" + std::to_string(r) +
              "\"\xC2\xB6"
              "Dog \xE2\x9C\x93");
    t.set(col::extra, r, numbers[r % 7]);
    t.set(col::label, r, std::to_string(r % per_section + 1));
    if (r % 3 == 0) t.set(col::dnc, r, dnc_text);
    t.set(col::title, r, "Map " + std::to_string(r));
    t.set(col::file, r, "map-" + std::to_string(r) + ".jpg");
    t.set(col::section, r, "Area " + std::to_string(r / per_section));
    t.set(col::shown, r, 1.0);
  }
  return t;
}

Table sections_of(int count) {
  Table s(2, count);
  for (int i = 0; i < count; ++i) {
    s.set(0, i, "Area " + std::to_string(i));
    s.set(1, i, static_cast<double>(per_section));
  }
  return s;
}

// The same cells in a table that has never been written: its text is encoded afresh.
Table fresh_copy(const Table& t) {
  Table out(t.width(), t.height());
  for (int r = 0; r < t.height(); ++r)
    for (int c = 0; c < t.width(); ++c) out.set(c, r, t.get(c, r));
  return out;
}

std::string stored_catalogue(AppHarness& h) {
  store_settle();
  auto kf = key_file_open(h.data_dir() + "/game-data.ini");
  return kf->read_string("grids", "global.ds_mapData", "");
}

class BigCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.frames(2);
    App& a = h_.app();
    saved_ = big_catalogue(a.storage.maps_folder);
    a.tables.catalogue = saved_;
    a.tables.catalogue_sections = sections_of(rows / per_section);
    store_save_key("data", "mapsDownloaded", 1.0);
    save_catalogue();
    store_save_table("global.ds_mapSection", a.tables.catalogue_sections);
    h_.relaunch();
    h_.frames(3);
  }
  App& a() { return h_.app(); }
  LibraryGrid* library() { return a().world.find<LibraryGrid>(); }
  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }

  AppHarness h_;
  Table saved_;
};

bool same_bits(const Cell& x, const Cell& y) {
  if (cell_is_text(x) || cell_is_text(y)) return x == y;
  double a = std::get<double>(x), b = std::get<double>(y);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(BigCatalogue, EveryCellComesBackAndTheNextSaveWritesWhatAFreshEncodingWrites) {
  ASSERT_EQ(a().tables.catalogue.height(), rows);
  ASSERT_EQ(a().tables.catalogue.width(), 11);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 11; ++c)
      ASSERT_TRUE(same_bits(a().tables.catalogue.get(c, r), saved_.get(c, r)))
          << "row " << r << " col " << c;
  // One changed row: the rest keep the text they were read with, which must be the text that
  // encoding them writes.
  a().tables.catalogue.set(col::date, 4321, std::string("3 January 2027"));
  save_catalogue();
  EXPECT_EQ(stored_catalogue(h_), table_write(fresh_copy(a().tables.catalogue)));
  h_.relaunch();
  EXPECT_EQ(a().tables.catalogue.text(col::date, 4321), "3 January 2027");
  EXPECT_EQ(a().tables.catalogue.height(), rows);
}

TEST_F(BigCatalogue, TheLibraryShowsScrollsOpensAndSearchesEveryMap) {
  LibraryGrid* lib = library();
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->sections().size(), static_cast<std::size_t>(rows / per_section));
  EXPECT_EQ(lib->sections().back().count, per_section);
  EXPECT_EQ(lib->sections().back().first_row, rows - per_section);
  EXPECT_GT(lib->scroll.max_scroll, 100000);

  // A drag up moves the boxes with the finger; a box that came into view opens its own row.
  double before = lib->box_place(1, 0).cy;
  h_.drag(270, 800, 270, 300, 10);
  h_.frames(40);
  double moved = before - lib->box_place(1, 0).cy;
  EXPECT_GT(moved, 300);
  int section = 0, index = 0;
  for (int s = 0; s < 4; ++s)
    if (lib->box_place(s, 0).cy > lib->grid_top + lib->box_width &&
        lib->box_place(s, 0).cy < a().screen.h - lib->box_width) {
      section = s;
      break;
    }
  ASSERT_GT(section, 0) << "no later section came into view";
  auto place = lib->box_place(section, index);
  h_.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h_.frames(2);
  EXPECT_TRUE(logged("Opening map row " + std::to_string(section * per_section)));
  // BACK once the map's page is at rest.
  ASSERT_TRUE(h_.frames_until([&] {
    auto* bar = a().world.find<MapTitleBar>();
    return bar && bar->page_offset == 0;
  }));
  h_.back();
  ASSERT_TRUE(h_.frames_until([&] { return a().input_gate.free == 1 && !map_view_exists(); }));

  // A search among all 20,000 finds the one map and dims the rest.
  auto* bar = a().world.find<SearchBar>();
  ASSERT_NE(bar, nullptr);
  h_.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
  h_.frames(1);
  ASSERT_NE(a().world.find<SearchField>(), nullptr);
  h_.type("Map 19999");
  h_.frames(2);
  int shown = 0;
  for (int r = 0; r < rows; ++r) shown += a().tables.catalogue.number(col::shown, r) == 1;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(a().tables.catalogue.number(col::shown, 19999), 1);
}

}  // namespace
