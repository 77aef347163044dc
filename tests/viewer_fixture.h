#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/catalogue.h"
#include "core/metrics.h"
#include "harness.h"
#include "library/library_grid.h"
#include "map_images_ready.h"
#include "viewer/map_back_button.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"
#include "viewer/screen_capture.h"

// The app started on the demo catalogue, with helpers to open a map from the library the way a
// finger does and to reach the map screen's components.
class ViewerTest : public ::testing::Test {
 protected:
  explicit ViewerTest(HarnessOptions o = {}) : h(std::move(o)) {}
  AppHarness h;
  App& a() { return h.app(); }
  MapView* map() { return a().world.find<MapView>(); }
  MapTitleBar* bar() { return a().world.find<MapTitleBar>(); }
  LibraryGrid* lib() { return a().world.find<LibraryGrid>(); }
  double screen_w() { return a().screen.w; }
  double screen_h() { return a().screen.h; }

  void SetUp() override { h.frames(3); }

  // Replaces the catalogue: one section "Maps" with one row per title, each showing `image`.
  void set_catalogue(const std::vector<std::string>& titles,
                     const std::string& image = "town-1.jpg") {
    App& app = a();
    app.tables.catalogue_sections = Table(2, 1);
    app.tables.catalogue_sections.set(0, 0, std::string("Maps"));
    app.tables.catalogue_sections.set(1, 0, static_cast<double>(titles.size()));
    app.tables.catalogue = Table(app.tables.catalogue_columns, static_cast<int>(titles.size()));
    for (int r = 0; r < app.tables.catalogue.height(); ++r) {
      for (int c = 0; c < app.tables.catalogue_columns; ++c)
        app.tables.catalogue.set(c, r, std::string());
      app.tables.catalogue.set(col::image, r, image);
      app.tables.catalogue.set(col::label, r, std::to_string(r + 1));
      app.tables.catalogue.set(col::title, r, titles[r]);
      app.tables.catalogue.set(col::section, r, std::string("Maps"));
      app.tables.catalogue.set(col::shown, r, 1.0);
    }
    lib()->set_library_section_stats();
  }

  bool wait_for_images() {
    return h.frames_until([&] { return map_images_ready(a()); });
  }

  // Taps the library box of a catalogue row and waits until the map takes gestures and its
  // images (and the neighbours') are decoded.
  void open_row(int row) {
    auto* l = lib();
    for (int s = 0; s < static_cast<int>(l->sections().size()); ++s) {
      const auto& sec = l->sections()[s];
      if (row < sec.first_row || row >= sec.first_row + sec.count) continue;
      auto place = l->box_place(s, row - sec.first_row);
      h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
      for (int i = 0; i < 120 && !(map() && map()->can_pinch && bar()->page_offset == 0); ++i)
        h.frames(1);
      h.frames(2);  // the bar comes to rest one frame after it arrives
      ASSERT_TRUE(map());
      ASSERT_TRUE(wait_for_images());
      ASSERT_EQ(a().map_screen.row, row);
      return;
    }
    FAIL() << "no box for row " << row;
  }

  // A point in the middle of the viewport.
  float cx() { return static_cast<float>(screen_w() / 2); }
  float cy() { return static_cast<float>(map()->correct_y); }

  // Two presses `gap` frames apart at (x, y) and (x2, y2).
  void double_tap(float x, float y, float x2, float y2, int gap = 3) {
    h.tap(x, y);
    h.frames(gap - 1);
    h.tap(x2, y2);
  }

  // Both fingers down at once, apart by `from` pixels about the viewport's centre and then by
  // `to`, over `steps` frames; the fingers stay down.
  void pinch(double from, double to, int steps = 5, double turn_deg = 0) {
    float mx = cx(), my = cy();
    h.down(0, mx - static_cast<float>(from / 2), my);
    h.down(1, mx + static_cast<float>(from / 2), my);
    h.frames(1);
    for (int i = 1; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      double half = (from + (to - from) * t) / 2;
      double rad = turn_deg * t * M_PI / 180.0;
      float dx = static_cast<float>(half * std::cos(rad)),
            dy = static_cast<float>(half * std::sin(rad));
      // Screen y grows downward: the fingers turn counter-clockwise for a positive angle.
      h.move(0, mx - dx, my + dy);
      h.move(1, mx + dx, my - dy);
      h.frames(1);
    }
  }
  void release_pinch() {
    h.up(1);
    h.up(0);
    h.frames(1);
  }

  std::string today() { return make_date_string(0); }
};
