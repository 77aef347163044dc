#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/catalogue.h"
#include "core/metrics.h"
#include "harness.h"
#include "library/draw_boxes_controller.h"
#include "viewer/map_display.h"
#include "viewer/map_slider.h"

// Opening a 4000 x 3000 JPEG map and the swipe frame that loads its two neighbours, against the
// renderer decoding the same files in the same process.

namespace {
using Clock = std::chrono::steady_clock;

std::string big_map() { return std::string(TERRAVO_TEST_INPUTS) + "/map-4000x3000.jpg"; }

// Three catalogue rows, each a 4000 x 3000 JPEG.
void big_catalogue(App& a) {
  a.mapSection = Table(2, 1);
  a.mapSection.set(0, 0, std::string("Maps"));
  a.mapSection.set(1, 0, 3.0);
  a.mapData = Table(a.mainGridWidth, 3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < a.mainGridWidth; ++c) a.mapData.set(c, r, std::string());
    a.mapData.set(col::image, r, big_map());
    a.mapData.set(col::label, r, std::to_string(r + 1));
    a.mapData.set(col::title, r, std::string("Big ") + std::to_string(r + 1));
    a.mapData.set(col::section, r, std::string("Maps"));
    a.mapData.set(col::shown, r, 1.0);
  }
  a.world.find<drawBoxes_controller>()->drawBoxesController_setSectionStats();
}

// BACK only works once the page is at rest; then the picture slides away.
void close_map(AppHarness& h) {
  h.frames(30);
  if (h.app().world.exists<mapSlider>()) h.back();
  h.frames(40);
}

// Opens the middle row and waits for the page to come to rest.
void open_middle(AppHarness& h) {
  auto place = h.app().world.find<drawBoxes_controller>()->box_place(0, 1);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(40);
}
}  // namespace

static void BM_DecodeOneJpeg(benchmark::State& state) {
  AppHarness h;
  for (auto _ : state) {
    ImageRef img = h.app().r().load_image(big_map());
    benchmark::DoNotOptimize(img);
  }
}
BENCHMARK(BM_DecodeOneJpeg)->Unit(benchmark::kMillisecond)->Iterations(8);

static void BM_DecodeTwoJpegs(benchmark::State& state) {
  AppHarness h;
  for (auto _ : state) {
    ImageRef a = h.app().r().load_image(big_map());
    ImageRef b = h.app().r().load_image(big_map());
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_DecodeTwoJpegs)->Unit(benchmark::kMillisecond)->Iterations(8);

// From the frame on which the finger lifts off the box to the end of the first frame that draws
// the map.
static void BM_TapToFirstDrawnFrame(benchmark::State& state) {
  AppHarness h;
  h.frames(3);
  big_catalogue(h.app());
  auto place = h.app().world.find<drawBoxes_controller>()->box_place(0, 1);
  for (auto _ : state) {
    h.down(0, static_cast<float>(place.cx), static_cast<float>(place.cy));
    h.frames(1);
    h.up(0);
    auto start = Clock::now();
    int frames = 0;
    for (;;) {
      h.frames(1);
      ++frames;
      auto* map = h.app().world.find<mapDisplay>();
      if ((map && map->image_alpha > 0 && h.app().map_sprite_in_use) || frames > 60) break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["frames"] = frames;
    close_map(h);
  }
}
BENCHMARK(BM_TapToFirstDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The one frame on which a swipe leaves its dead zone and both neighbours are loaded.
static void BM_SwipeDeadZoneFrame(benchmark::State& state) {
  AppHarness h;
  h.frames(3);
  big_catalogue(h.app());
  open_middle(h);
  float y = static_cast<float>(h.app().world.find<mapDisplay>()->correct_y);
  for (auto _ : state) {
    h.down(0, 400, y);
    h.frames(1);
    h.move(0, 300, y);
    auto start = Clock::now();
    h.frames(1);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!h.app().mapDisplayLeft || !h.app().mapDisplayRight) state.SkipWithError("no neighbours");
    // A short swipe: the map glides back and the neighbours are freed.
    h.move(0, 380, y);
    h.frames(1);
    h.up(0);
    h.frames(30);
  }
}
BENCHMARK(BM_SwipeDeadZoneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
