#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "annotations/painting.h"
#include "core/catalogue.h"
#include "core/metrics.h"
#include "harness.h"
#include "library/library_grid.h"
#include "map_images_ready.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "platform/table.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"

// The app on a device of a given size, with a map opened from the library and helpers to paint
// on it the way fingers do: the paint icon, the tools, strokes and multi-finger taps.
class PaintFixture {
 public:
  explicit PaintFixture(HarnessOptions o = {}) : h_(std::make_unique<AppHarness>(o)) {
    h().frames(3);
  }

  AppHarness& h() { return *h_; }
  App& a() { return h_->app(); }
  Painting* paint() { return a().world.find<Painting>(); }
  MapView* map() { return a().world.find<MapView>(); }
  MapTitleBar* bar() { return a().world.find<MapTitleBar>(); }
  double screen_w() { return a().screen.w; }
  double screen_h() { return a().screen.h; }

  // Taps the library box of a catalogue row and waits until the page is at rest.
  void open_row(int row) {
    auto* lib = a().world.find<LibraryGrid>();
    ASSERT_TRUE(lib);
    for (int s = 0; s < static_cast<int>(lib->sections().size()); ++s) {
      const auto& sec = lib->sections()[s];
      if (row < sec.first_row || row >= sec.first_row + sec.count) continue;
      auto place = lib->box_place(s, row - sec.first_row);
      h().tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
      for (int i = 0; i < 120 && !(map() && map()->can_pinch && bar() && bar()->page_offset == 0);
           ++i)
        h().frames(1);
      h().frames(2);
      ASSERT_TRUE(map());
      ASSERT_TRUE(wait_for_images());
      ASSERT_EQ(a().map_screen.row, row);
      return;
    }
    FAIL() << "no box for row " << row;
  }

  bool wait_for_images() {
    return h().frames_until([&] { return map_images_ready(a()); });
  }

  void press_paint_icon() {
    auto* p = paint();
    ASSERT_TRUE(p);
    h().tap(static_cast<float>(p->x), static_cast<float>(p->y));
  }
  void start_painting() {
    press_paint_icon();
    ASSERT_EQ(paint()->active, 1);
  }
  // Ends painting with the icon and lets the save (or the fade's first step) run.
  void end_painting() {
    press_paint_icon();
    ASSERT_EQ(paint()->active, 0);
    h().frames(2);
  }
  void tap_tool(double x) { h().tap(static_cast<float>(x), static_cast<float>(tools().tools_y)); }
  const PaintTools& tools() { return paint()->tools; }

  // A finger held still at (x, y) for `frames`, then moved to (x2, y2) over `steps` frames and
  // lifted.
  void stroke(double x1, double y1, double x2, double y2, int steps = 12) {
    h().drag(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
             static_cast<float>(y2), steps);
  }
  // Fingers 0 .. n-1 down near (x, y) together, held `frames` frames, moved by `move` pixels,
  // then lifted.
  void finger_tap(int n, double x, double y, int frames = 4, double move = 0) {
    for (int f = 0; f < n; ++f) h().down(f, static_cast<float>(x + 60 * f), static_cast<float>(y));
    h().frames(1);
    for (int i = 1; i < frames; ++i) {
      for (int f = 0; f < n; ++f)
        h().move(f, static_cast<float>(x + 60 * f + move * i / frames), static_cast<float>(y));
      h().frames(1);
    }
    for (int f = n - 1; f >= 0; --f) h().up(f);
    h().frames(1);
  }

  // A pixel of the drawing layer, at a screen position.
  Rgba layer_pixel(double sx, double sy) {
    auto* p = paint();
    if (!p || !p->layer) return {};
    return a().r().read_pixel(p->layer.get(), static_cast<int>(sx - p->layer_x()),
                              static_cast<int>(sy - p->layer_top));
  }
  bool painted_at(double sx, double sy) { return layer_pixel(sx, sy).a == 255; }

  std::string drawing_file(int row) {
    return a().storage.drawings_folder + std::to_string(row) + ".png";
  }
  // Column 1 of a row as the store on disk keeps it.
  Cell stored_drawing_cell(int row) {
    store_settle();
    auto kf = key_file_open(a().store_path());
    Table stored;
    if (!table_read(kf->read_string("grids", "global.ds_mapData", ""), stored)) return Cell{};
    return stored.get(col::drawing, row);
  }
  bool log_has(const std::string& text) { return a().log.text.find(text) != std::string::npos; }

 private:
  std::unique_ptr<AppHarness> h_;
};

inline bool same_colour(const Rgba& p, Colour c, int tolerance = 0) {
  return std::abs(p.r - colour_red(c)) <= tolerance &&
         std::abs(p.g - colour_green(c)) <= tolerance &&
         std::abs(p.b - colour_blue(c)) <= tolerance;
}
