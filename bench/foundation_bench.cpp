// Start-up, catalogue saving and library frames on a large catalogue.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"
#include "large_catalogue.h"
#include "library/library_grid.h"
#include "platform/files.h"

namespace {

// A started app whose store holds the large catalogue, written.
void saved_large_catalogue(AppHarness& h) {
  h.frames(2);
  fill_large_catalogue(h.app());
  save_catalogue();
  store_settle();
}

// One whole save, until the file holds it: serialised on the frame thread, written by the store
// writer (atomic write, the folder synced).
void BM_CatalogueSave(benchmark::State& state) {
  AppHarness h;
  saved_large_catalogue(h);
  // Each save follows one change, as saves in the app do (a date stamp, a note).
  int row = 0;
  for (auto _ : state) {
    h.app().tables.catalogue.set(col::date, row, "22 December 2026 #" + std::to_string(row));
    row = (row + 1) % 2000;
    save_catalogue();
    store_settle();
  }
  state.counters["store_bytes"] = static_cast<double>(h.store_text().size());
}
BENCHMARK(BM_CatalogueSave)->Unit(benchmark::kMillisecond);

// What a save costs the frame that makes it: the catalogue and the store serialised and their
// bytes handed to the writer. The writer is held meanwhile, so that the disk's work neither
// overlaps nor competes with the frame thread's; the bytes each save hands over replace the
// previous ones, as they do while a write runs.
void BM_CatalogueSaveFrameThread(benchmark::State& state) {
  AppHarness h;
  saved_large_catalogue(h);
  h.app().store_writer.hold();
  int row = 0;
  for (auto _ : state) {
    h.app().tables.catalogue.set(col::date, row, "22 December 2026 #" + std::to_string(row));
    row = (row + 1) % 2000;
    save_catalogue();
  }
  h.app().store_writer.release();
  store_settle();
  state.counters["store_bytes"] = static_cast<double>(h.store_text().size());
}
BENCHMARK(BM_CatalogueSaveFrameThread)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes made durable the way the store's save makes them: write, fsync,
// rename, and fsync of the folder, so that the rename outlives a power loss.
void BM_CatalogueSaveBaseline(benchmark::State& state) {
  AppHarness h;
  h.frames(2);
  fill_large_catalogue(h.app());
  save_catalogue();
  std::string bytes = h.store_text();
  std::string path = h.data_dir() + "/baseline.ini";
  for (auto _ : state) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write failed");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
    int dir = ::open(h.data_dir().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
}
BENCHMARK(BM_CatalogueSaveBaseline)->Unit(benchmark::kMillisecond);

// From nothing to the first drawn frame, headless, on a store holding the large catalogue.
void BM_StartupToFirstFrame(benchmark::State& state) {
  AppHarness seed;
  seed.frames(2);
  fill_large_catalogue(seed.app());
  save_catalogue();
  store_save_key("data", "mapsDownloaded", 1.0);
  HarnessOptions o;
  o.data_dir = seed.data_dir();
  for (auto _ : state) {
    AppHarness h(o);
    h.frames(1);
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// One library frame (update and draw) scrolled to the middle of the large catalogue.
void BM_LibraryFrame(benchmark::State& state) {
  AppHarness h;
  h.frames(2);
  fill_large_catalogue(h.app());
  h.app().facts.maps_downloaded = 1;
  auto* lib = h.app().world.find<LibraryGrid>();
  lib->set_library_section_stats();
  lib->scroll.offset = -lib->scroll.max_scroll / 2;
  h.frames(5);
  for (auto _ : state) h.frames(1);
}
BENCHMARK(BM_LibraryFrame)->Unit(benchmark::kMillisecond);

}  // namespace
