#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "harness.h"
#include "library/library_grid.h"
#include "process_memory.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"

// The map viewer on photo-like scans (made by tools/make_test_scans), against libjpeg-turbo
// decoding the same file in the same process through its own TurboJPEG interface: never the
// app's code. The baselines are the decode of the DCT level the app shows on this screen (the
// smallest of 1/1, 1/2, 1/4, 1/8 that still covers the fitted map) and the full decode to BGRX.
//
// - TapToFirstDrawnFrame: from the frame on which the finger lifts off the box to the end of the
//   first frame that draws the map, and the longest frame in between; the medians of the runs
//   (and the fastest of each) against the decode's, each baseline run just before the app's.
// - SwipeNeighbourFrame: with the map at rest (its neighbours decoded meanwhile), the frame on
//   which a swipe leaves its dead zone, whether the neighbour is drawn on it, and the longest
//   frame of the whole swipe.
// - ZoomIntoTiles: a double tap and a pinch to 15 times the fit; from the fingers' lifting until
//   the full-size tiles cover the view, and the longest frame of it all.
// - PeakMemory: a scan opened (with its neighbours decoded) and then swiped twice, every decode
//   awaited: the process's peak memory above the library screen's, against the bytes of the
//   levels held plus the tiles, after the map screen was once opened over a missing file (whose
//   memory is reported too). (Measured apart from the timings: giving memory back
//   first makes every page the app then touches a new one.)

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string scan(int width) {
  return std::string(TERRAVO_TEST_SCANS) + "/scan-" + std::to_string(width) + "x" +
         std::to_string(width * 3 / 4) + ".jpg";
}

// libjpeg-turbo alone: the file read and decoded to BGRX at 1/denominator.
double turbojpeg_decode_ms(const std::string& path, int denominator) {
  auto t = Clock::now();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> jpeg(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs);
  tjscalingfactor f{1, denominator};
  int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
  std::vector<unsigned char> out(static_cast<std::size_t>(sw) * sh * 4);
  int rc = tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), sw, 0, sh, TJPF_BGRX, 0);
  tjDestroy(tj);
  benchmark::DoNotOptimize(out.data());
  return rc == 0 ? ms_since(t) : -1;
}

// The DCT level that covers a landscape map fitted across a screen `screen.w` wide.
int covering_denominator(int width, int screen_w) {
  int d = 1;
  while (d < 8 && (width + 2 * d - 1) / (2 * d) >= screen_w) d *= 2;
  return d;
}

// Gives the freed memory of earlier work back to the system and lets the kernel forget the
// process's peak, so that the next peak is what follows and the memory it takes is new.
void reset_peak_rss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of the calling thread: a frame's own work, whatever else the machine runs.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Catalogue rows that all show the same scan (decoded afresh for each row, as different scans
// would be).
void scan_catalogue(App& a, const std::string& path, int rows = 3) {
  a.tables.catalogue_sections = Table(2, 1);
  a.tables.catalogue_sections.set(0, 0, std::string("Maps"));
  a.tables.catalogue_sections.set(1, 0, static_cast<double>(rows));
  a.tables.catalogue = Table(a.tables.catalogue_columns, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < a.tables.catalogue_columns; ++c)
      a.tables.catalogue.set(c, r, std::string());
    a.tables.catalogue.set(col::image, r, path);
    a.tables.catalogue.set(col::label, r, std::to_string(r + 1));
    a.tables.catalogue.set(col::title, r, std::string("Scan ") + std::to_string(r + 1));
    a.tables.catalogue.set(col::section, r, std::string("Maps"));
    a.tables.catalogue.set(col::shown, r, 1.0);
  }
  a.world.find<LibraryGrid>()->set_library_section_stats();
}

// Steps frames and keeps the longest, in time and in the frame thread's processor time (which
// other processes on the machine do not lengthen).
struct FrameClock {
  AppHarness& h;
  double longest = 0, longest_cpu = 0;
  double frame() {
    auto t = Clock::now();
    double cpu = thread_cpu_ms();
    h.frames(1);
    double ms = ms_since(t);
    longest = std::max(longest, ms);
    longest_cpu = std::max(longest_cpu, thread_cpu_ms() - cpu);
    return ms;
  }
  // Frames until `done`, at most `limit`; false when it never held.
  template <class F>
  bool until(F done, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
};

MapView* map_of(AppHarness& h) { return h.app().world.find<MapView>(); }

bool settled_with_neighbours(AppHarness& h) {
  MapView* m = map_of(h);
  if (!m || !m->image_settled()) return false;
  auto* bar = h.app().world.find<MapTitleBar>();
  if (!bar || bar->page_offset != 0) return false;
  for (int r : {h.app().map_screen.row - 1, h.app().map_screen.row + 1}) {
    if (r < 0 || r >= h.app().tables.catalogue.height()) continue;
    const MapPicture* p = m->images().find(r);
    if (!p || !p->settled()) return false;
  }
  return true;
}

void tap_middle_box(AppHarness& h) {
  auto place = h.app().world.find<LibraryGrid>()->box_place(0, 1);
  h.down(0, static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(1);
  h.up(0);
}

void open_middle_and_settle(AppHarness& h, FrameClock& clock) {
  tap_middle_box(h);
  clock.until([&] { return settled_with_neighbours(h); });
}

// BACK only works once the page is at rest; then the picture slides away.
void close_map(AppHarness& h) {
  h.frames_until([&] {
    auto* bar = h.app().world.find<MapTitleBar>();
    return bar && bar->page_offset == 0;
  });
  if (h.app().world.exists<MapTitleBar>()) h.back();
  h.frames(40);
}

// A swipe from the right to the left across most of the screen, frame by frame: the frame that
// leaves the dead zone is timed on its own.
struct SwipeResult {
  double dead_zone_ms = 0;
  bool neighbour_drawn = false;
};
SwipeResult swipe_left(AppHarness& h, FrameClock& clock) {
  SwipeResult r;
  float y = static_cast<float>(map_of(h)->correct_y);
  h.down(0, 460, y);
  clock.frame();
  h.move(0, 400, y);
  r.dead_zone_ms = clock.frame();
  r.neighbour_drawn = map_of(h)->right_map_image != nullptr;
  for (float x = 340; x >= 60; x -= 40) {
    h.move(0, x, y);
    clock.frame();
  }
  h.up(0);
  for (int i = 0; i < 30; ++i) clock.frame();
  return r;
}

// The middle value: on a shared machine a run may be stopped for a scheduler's slice or two,
// which a mean of a few runs takes in whole.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void TapToFirstDrawnFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const std::string path = scan(width);
  AppHarness h;
  h.frames(3);
  scan_catalogue(h.app(), path);
  const int denominator = covering_denominator(width, h.app().screen.w);
  std::vector<double> app_ms, level_ms, full_ms;
  double longest = 0, longest_cpu = 0;
  for (auto _ : state) {
    level_ms.push_back(turbojpeg_decode_ms(path, denominator));
    full_ms.push_back(turbojpeg_decode_ms(path, 1));
    FrameClock clock{h};
    tap_middle_box(h);
    auto t = Clock::now();
    bool drawn = clock.until([&] {
      MapView* m = map_of(h);
      return m && m->image_alpha > 0 && m->open_map_image;
    });
    app_ms.push_back(ms_since(t));
    longest = std::max(longest, clock.longest);
    longest_cpu = std::max(longest_cpu, clock.longest_cpu);
    if (!drawn) return state.SkipWithError("the map was never drawn");
    close_map(h);
  }
  double app = median(app_ms), level = median(level_ms);
  state.counters["app_ms"] = app;
  state.counters["level_decode_ms"] = level;
  state.counters["full_decode_ms"] = median(full_ms);
  state.counters["ratio_to_level"] = app / level;
  state.counters["app_ms_fastest"] = *std::min_element(app_ms.begin(), app_ms.end());
  state.counters["level_decode_ms_fastest"] = *std::min_element(level_ms.begin(), level_ms.end());
  state.counters["longest_frame_ms"] = longest;
  state.counters["longest_frame_cpu_ms"] = longest_cpu;
  state.counters["level_denominator"] = denominator;
}
BENCHMARK(TapToFirstDrawnFrame)
    ->Arg(4000)
    ->Arg(8000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SwipeNeighbourFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const std::string path = scan(width);
  AppHarness h;
  h.frames(3);
  scan_catalogue(h.app(), path);
  const int denominator = covering_denominator(width, h.app().screen.w);
  double dead_zone = 0, level_ms = 0, longest = 0, longest_cpu = 0;
  int drawn = 0;
  for (auto _ : state) {
    level_ms += turbojpeg_decode_ms(path, denominator);
    FrameClock clock{h};
    open_middle_and_settle(h, clock);
    FrameClock swipe_clock{h};
    SwipeResult r = swipe_left(h, swipe_clock);
    // The swipe ends, the next row is on screen, and its own neighbour is prefetched.
    swipe_clock.until([&] { return settled_with_neighbours(h); });
    dead_zone += r.dead_zone_ms;
    drawn += r.neighbour_drawn ? 1 : 0;
    longest = std::max(longest, swipe_clock.longest);
    longest_cpu = std::max(longest_cpu, swipe_clock.longest_cpu);
    if (h.app().map_screen.row != 2) return state.SkipWithError("the swipe did not move on");
    close_map(h);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["dead_zone_frame_ms"] = dead_zone / n;
  state.counters["neighbour_drawn_on_it"] = drawn / n;
  state.counters["longest_frame_ms"] = longest;
  state.counters["longest_frame_cpu_ms"] = longest_cpu;
  state.counters["both_levels_decode_ms"] = 2 * level_ms / n;
}
BENCHMARK(SwipeNeighbourFrame)
    ->Arg(4000)
    ->Arg(8000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ZoomIntoTiles(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const std::string path = scan(width);
  AppHarness h;
  h.frames(3);
  scan_catalogue(h.app(), path);
  double tiles_ms = 0, full_ms = 0, longest = 0, longest_cpu = 0, tile_mb = 0;
  for (auto _ : state) {
    full_ms += turbojpeg_decode_ms(path, 1);
    FrameClock clock{h};
    open_middle_and_settle(h, clock);
    MapView* m = map_of(h);
    float cx = static_cast<float>(h.app().screen.w / 2.0), cy = static_cast<float>(m->correct_y);
    FrameClock zoom{h};
    // Double tap: three times the fit, then a pinch that spreads the fingers to the limit.
    for (int i = 0; i < 2; ++i) {
      h.down(0, cx, cy);
      zoom.frame();
      h.up(0);
      zoom.frame();
    }
    for (int i = 0; i < 45; ++i) zoom.frame();
    h.down(0, cx - 30, cy);
    h.down(1, cx + 30, cy);
    zoom.frame();
    for (int i = 1; i <= 6; ++i) {
      h.move(0, cx - 30 - 28.0f * i, cy);
      h.move(1, cx + 30 + 28.0f * i, cy);
      zoom.frame();
    }
    h.up(1);
    h.up(0);
    auto t = Clock::now();
    bool sharp = zoom.until([&] {
      const MapPicture* p = m->images().find(h.app().map_screen.row);
      return p && m->images().tiles().covers(*p, m->view()) && !m->images().tiles().busy();
    });
    tiles_ms += ms_since(t);
    longest = std::max(longest, zoom.longest);
    longest_cpu = std::max(longest_cpu, zoom.longest_cpu);
    tile_mb = std::max(tile_mb, m->images().tiles().bytes() / double(1 << 20));
    if (!sharp) return state.SkipWithError("the tiles never covered the view");
    if (std::fabs(m->image_xscale / m->correct_scale - 15) > 0.01)
      return state.SkipWithError("the pinch did not reach 15 times the fit");
    close_map(h);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["release_to_sharp_ms"] = tiles_ms / n;
  state.counters["full_decode_ms"] = full_ms / n;
  state.counters["longest_frame_ms"] = longest;
  state.counters["longest_frame_cpu_ms"] = longest_cpu;
  state.counters["tile_cache_MB"] = tile_mb;
}
BENCHMARK(ZoomIntoTiles)->Arg(8000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeakMemory(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  // The app's backend has the allocator give large freed blocks back to the system
  // (give_large_blocks_back), so the peak is of memory in use, not of what the allocator keeps.
  AppHarness h;
  h.frames(3);
  scan_catalogue(h.app(), scan(width), 5);
  // The map screen itself first, over a row whose file is missing: its title bar, icons and
  // drawing layer, which any map brings (the icons stay cached for the maps after it).
  h.app().tables.catalogue.set(col::image, 4, std::string("no-such-scan.jpg"));
  reset_peak_rss();
  long before = status_kb("VmRSS:");
  {
    auto place = h.app().world.find<LibraryGrid>()->box_place(0, 4);
    h.down(0, static_cast<float>(place.cx), static_cast<float>(place.cy));
    h.frames(1);
    h.up(0);
    FrameClock clock{h};
    clock.until([&] { return settled_with_neighbours(h); });
  }
  double screen_mb = (status_kb("VmHWM:") - before) / 1024.0;
  close_map(h);
  double open_mb = 0, open_shown_mb = 0, peak_mb = 0, shown_mb = 0;
  for (auto _ : state) {
    reset_peak_rss();
    long idle = status_kb("VmRSS:");
    FrameClock clock{h};
    // Open the first row and swipe twice, each time until the map and its neighbours are
    // decoded: the rows 1, 2 and 3 are held at the end.
    auto place = h.app().world.find<LibraryGrid>()->box_place(0, 0);
    h.down(0, static_cast<float>(place.cx), static_cast<float>(place.cy));
    h.frames(1);
    h.up(0);
    clock.until([&] { return settled_with_neighbours(h); });
    if (MapView* open = map_of(h)) {
      open_mb = std::max(open_mb, (status_kb("VmHWM:") - idle) / 1024.0);
      open_shown_mb = open->images().level_bytes() / double(1 << 20);
    }
    for (int s = 0; s < 2; ++s) {
      swipe_left(h, clock);
      clock.until([&] { return settled_with_neighbours(h); });
    }
    MapView* m = map_of(h);
    if (!m || h.app().map_screen.row != 2) return state.SkipWithError("the swipes failed");
    peak_mb = std::max(peak_mb, (status_kb("VmHWM:") - idle) / 1024.0);
    shown_mb = (m->images().level_bytes() + m->images().tiles().bytes()) / double(1 << 20);
    close_map(h);
  }
  state.counters["open_peak_over_library_MB"] = open_mb;
  state.counters["open_levels_MB"] = open_shown_mb;
  state.counters["peak_over_library_MB"] = peak_mb;
  state.counters["levels_and_tiles_MB"] = shown_mb;
  state.counters["ratio"] = shown_mb > 0 ? peak_mb / shown_mb : 0;
  state.counters["map_screen_without_map_MB"] = screen_mb;
  state.counters["full_image_MB"] = width * (width * 3 / 4) * 4.0 / (1 << 20);
}
BENCHMARK(PeakMemory)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The deep zoom scripts (tests/e2e/deep_zoom*.script) run as ctest runs them, but on their own:
// ctest checks what they show and keep, never how long a frame took (a test may not be timed);
// here the frame times the app logs for its map screen are read from the run's log: the longest
// frame and the highest p99 of the runs, the frames over 20 ms of them all, and the last run's
// frame count and p50.
void DeepZoomScript(benchmark::State& state) {
  const std::string name = state.range(0) == 0 ? "deep_zoom" : "deep_zoom_phone";
  char folder[] = "/tmp/terravo-bench-XXXXXX";
  if (!mkdtemp(folder)) return state.SkipWithError("no working folder");
  double p50 = 0, p99 = 0, longest = 0;
  long frames = 0, slow = 0;
  for (auto _ : state) {
    std::string command = std::string("cd ") + folder + " && bash " TERRAVO_E2E "/run_script.sh " +
                          TERRAVO_APP + " " TERRAVO_E2E "/" + name + ".script > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("the script failed");
    std::ifstream log(std::string(folder) + "/e2e-out/" + name + "/log");
    const std::string mark = "Frame times of the map screen: ";
    bool found = false;
    for (std::string line; std::getline(log, line);) {
      if (line.rfind(mark, 0) != 0) continue;
      double a = 0, b = 0, c = 0;
      long n = 0, k = 0;
      if (std::sscanf(line.c_str() + mark.size(),
                      "%ld frames, p50 %lf ms, p99 %lf ms, longest %lf ms, %ld over", &n, &a, &b,
                      &c, &k) == 5) {
        frames = n, p50 = a, p99 = std::max(p99, b), longest = std::max(longest, c);
        slow += k;
        found = true;
      }
    }
    if (!found) return state.SkipWithError("no frame times in the log");
  }
  std::filesystem::remove_all(folder);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["p50_ms"] = p50;
  state.counters["p99_ms"] = p99;
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_over_20_ms"] = static_cast<double>(slow);
}
// 0: the desktop's 540 x 960 screen; 1: a phone's 1080 x 1920.
BENCHMARK(DeepZoomScript)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
