// A catalogue of 20,000 maps (and 2,000 beside it): start-up to the first library frame against
// nlohmann-json parsing the same store's tables, the memory the started app holds against the
// store's size (the heap in use, less an app's with no catalogue, once start-up's save is
// written; and the growth of the process's peak), and the longest frame of the library's work on
// it (its first frame and the second after it, a map opened and closed, a scroll, a search),
// each frame timed around the whole step from outside the frame loop.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/store.h"
#include "harness.h"
#include "large_catalogue.h"
#include "library/library_grid.h"
#include "library/search_field.h"
#include "platform/files.h"
#include "process_memory.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A data folder whose store holds the catalogue of `rows` rows, written by the app.
struct SeededStore {
  AppHarness seed;
  std::string path;
  explicit SeededStore(int rows) {
    seed.frames(2);
    fill_large_catalogue(seed.app(), rows);
    store_save_key("data", "mapsDownloaded", 1.0);
    save_catalogue();
    store_save_table("global.ds_mapSection", seed.app().tables.catalogue_sections);
    store_settle();
    path = seed.data_dir() + "/game-data.ini";
  }
  HarnessOptions options() const {
    HarnessOptions o;
    o.data_dir = seed.data_dir();
    o.settle_store = false;
    return o;
  }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The baseline, without the app's code: the store file read, and the JSON text of each of its
// tables (the quoted values under [grids]) parsed by nlohmann-json into its document.
double nlohmann_parse_ms(const std::string& path) {
  auto t = Clock::now();
  std::string bytes = file_bytes(path);
  std::size_t grids = bytes.find("[grids]");
  std::size_t tables = 0;
  for (std::size_t at = bytes.find(" = \"", grids); at != std::string::npos;
       at = bytes.find(" = \"", at)) {
    std::size_t begin = at + 4, end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    nlohmann::json j = nlohmann::json::parse(bytes.begin() + static_cast<long>(begin),
                                             bytes.begin() + static_cast<long>(end - 1));
    benchmark::DoNotOptimize(j);
    tables += j.is_object();
    at = end;
  }
  benchmark::DoNotOptimize(tables);
  return ms_since(t);
}

// Bytes the allocator hands out at the moment, after giving back what it keeps spare.
double heap_in_use_mb() {
  malloc_trim(0);
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1 << 20);
}

void BigCatalogueStartup(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  SeededStore store(rows);
  double store_mb = static_cast<double>(std::filesystem::file_size(store.path)) / (1 << 20);
  std::vector<double> app_ms, first_frame_ms, json_ms;
  double held_mb = 0, empty_mb = 0, peak_mb = 0, saved_mb = 0;
  {
    // What a started app holds with no catalogue, to take from the figure below.
    double before = heap_in_use_mb();
    AppHarness empty;
    empty.frames(3);
    store_settle();
    empty_mb = heap_in_use_mb() - before;
  }
  for (auto _ : state) {
    json_ms.push_back(nlohmann_parse_ms(store.path));
    double before = heap_in_use_mb();
    std::ofstream("/proc/self/clear_refs") << "5";
    long rss_before = status_kb("VmRSS:");
    auto t = Clock::now();
    AppHarness h(store.options());
    auto f = Clock::now();
    h.frames(1);
    first_frame_ms.push_back(ms_since(f));
    app_ms.push_back(ms_since(t));
    if (h.app().tables.catalogue.height() != rows)
      return state.SkipWithError("the catalogue was not read");
    h.frames(30);
    store_settle();
    peak_mb = std::max(peak_mb, (status_kb("VmHWM:") - rss_before) / 1024.0);
    held_mb = std::max(held_mb, heap_in_use_mb() - before - empty_mb);
    // And once a change to the catalogue is saved, as every opened map's date stamp is.
    h.app().tables.catalogue.set(col::date, 7, std::string("3 January 2027"));
    save_catalogue();
    store_settle();
    saved_mb = std::max(saved_mb, heap_in_use_mb() - before - empty_mb);
  }
  std::sort(app_ms.begin(), app_ms.end());
  std::sort(json_ms.begin(), json_ms.end());
  std::sort(first_frame_ms.begin(), first_frame_ms.end());
  double app = app_ms[app_ms.size() / 2], json = json_ms[json_ms.size() / 2];
  state.counters["startup_ms"] = app;
  state.counters["first_frame_ms"] = first_frame_ms[first_frame_ms.size() / 2];
  state.counters["nlohmann_parse_ms"] = json;
  state.counters["ratio_to_nlohmann"] = app / json;
  state.counters["store_MB"] = store_mb;
  state.counters["held_MB"] = held_mb;
  state.counters["held_per_store_byte"] = held_mb / store_mb;
  state.counters["peak_rss_growth_MB"] = peak_mb;
  state.counters["held_after_a_save_MB"] = saved_mb;
  state.counters["held_after_a_save_per_store_byte"] = saved_mb / store_mb;
}
BENCHMARK(BigCatalogueStartup)
    ->Arg(20000)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Steps frames and keeps the longest, timed around the whole step.
struct FrameWatch {
  AppHarness& h;
  double longest = 0;
  std::string longest_at;
  void frames(int n, const char* what) {
    for (int i = 0; i < n; ++i) {
      auto t = Clock::now();
      h.frames(1);
      double ms = ms_since(t);
      if (ms > longest) longest = ms, longest_at = what;
    }
  }
  template <class F>
  bool until(F done, const char* what, int limit = 3000) {
    for (int i = 0; i < limit && !done(); ++i) frames(1, what);
    return done();
  }
};

void BigCatalogueFrames(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  SeededStore store(rows);
  double first = 0, settle = 0, open = 0, back = 0, search = 0, scroll = 0, found_open = 0;
  for (auto _ : state) {
    AppHarness h(store.options());
    App& a = h.app();
    FrameWatch w{h};
    w.frames(1, "first");
    first = std::max(first, w.longest);
    // The library's first second: the image paths checked, the start-up save written.
    FrameWatch st{h};
    st.frames(60, "settle");
    settle = std::max(settle, st.longest);
    auto* lib = a.world.find<LibraryGrid>();
    // Open the first box and wait until the map screen is at rest.
    FrameWatch o{h};
    auto place = lib->box_place(0, 0);
    h.down(0, static_cast<float>(place.cx), static_cast<float>(place.cy));
    o.frames(1, "press");
    h.up(0);
    bool opened = o.until(
        [&] {
          auto* bar = a.world.find<MapTitleBar>();
          return bar && bar->page_offset == 0 && a.world.find<MapView>();
        },
        "open");
    if (!opened) return state.SkipWithError("the map did not open");
    o.frames(30, "open");
    open = std::max(open, o.longest);
    FrameWatch b{h};
    h.back();
    b.frames(60, "back");
    back = std::max(back, b.longest);
    if (a.world.exists<MapView>()) return state.SkipWithError("the map did not close");
    // A drag through the library, then a search keystroke.
    FrameWatch s{h};
    h.down(0, 270, 800);
    s.frames(1, "scroll");
    for (int i = 1; i <= 20; ++i) {
      h.move(0, 270, 800 - 30.0f * i);
      s.frames(1, "scroll");
    }
    h.up(0);
    s.frames(60, "scroll");
    scroll = std::max(scroll, s.longest);
    FrameWatch k{h};
    auto* field = a.world.create<SearchField>(40, 90, 380, 38);
    k.frames(1, "search");
    field->text = "map " + std::to_string(rows - 1);
    field->search_maps(field->text);
    k.frames(5, "search");
    search = std::max(search, k.longest);
    // A map opened from the search's result and closed: its date stamp saves a catalogue whose
    // shown flags the search changed in nearly every row.
    FrameWatch f{h};
    auto* found = a.world.find<LibraryGrid>();
    int last = static_cast<int>(found->sections().size()) - 1;
    int last_box = found->sections().back().count - 1;
    auto hit = found->box_place(last, last_box);
    found->scroll.offset = -(hit.cy - found->scroll.offset - a.screen.h / 2.0);
    f.frames(2, "found");
    hit = found->box_place(last, last_box);
    h.down(0, static_cast<float>(hit.cx), static_cast<float>(hit.cy));
    f.frames(1, "found");
    h.up(0);
    f.frames(30, "found");
    if (!a.world.exists<MapView>()) return state.SkipWithError("the found map did not open");
    f.until(
        [&] {
          auto* bar = a.world.find<MapTitleBar>();
          return bar && bar->page_offset == 0;
        },
        "found");
    h.back();
    f.frames(60, "found");
    found_open = std::max(found_open, f.longest);
    store_settle();
  }
  state.counters["first_library_frame_ms"] = first;
  state.counters["next_60_frames_longest_ms"] = settle;
  state.counters["open_map_longest_ms"] = open;
  state.counters["back_to_library_longest_ms"] = back;
  state.counters["scroll_longest_ms"] = scroll;
  state.counters["search_longest_ms"] = search;
  state.counters["found_map_open_and_back_longest_ms"] = found_open;
}
BENCHMARK(BigCatalogueFrames)
    ->Arg(20000)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
