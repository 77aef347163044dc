// Installing a map pack from a server on this machine: the app's HTTP client downloading the
// archive to a file while the app polls it at its frame rate, and the app's extractor unpacking
// it into place, against curl and unzip doing the same job, in the same run. The pack is 80 map
// files of 2.5 MB each, stored as a group's packs are (JPEG scans do not compress): the bytes are
// random, as incompressible as scans.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "harness.h"
#include "online/pack_download_screen.h"
#include "platform/archive.h"
#include "platform/http.h"
#include "process_memory.h"
#include "service_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int pack_maps = 80;
constexpr std::size_t map_bytes = 2'500'000;

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// The service with the pack in place, made once for every benchmark of this file.
struct PackServer {
  ServiceFixture service;
  std::string url;
  std::string work;

  PackServer() {
    work = (fs::temp_directory_path() / "terravo-install-bench").string();
    fs::remove_all(work);
    fs::create_directories(work + "/scans");
    std::mt19937_64 random(42);
    std::string bytes(map_bytes, '\0');
    for (int i = 0; i < pack_maps; ++i) {
      for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
        std::uint64_t v = random();
        std::memcpy(&bytes[k], &v, 8);
      }
      std::ofstream(work + "/scans/map-" + std::to_string(i) + ".jpg", std::ios::binary) << bytes;
    }
    std::string zip_cmd = "cd " + shell_quote(work + "/scans") + " && zip -q -0 ../pack.zip *.jpg";
    if (std::system(zip_cmd.c_str()) != 0) return;
    fs::create_directories(service.packs_dir());
    fs::rename(work + "/pack.zip", service.packs_dir() + "/pack.zip");
    fs::remove_all(work + "/scans");
    if (service.start()) url = service.url("/packs/pack.zip");
  }
  ~PackServer() { fs::remove_all(work); }
};

PackServer& server() {
  static PackServer s;
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Lets the kernel forget the process's peak memory, so that the next peak is this install's.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool install_with_app(http::Client& client, const std::string& url, const std::string& folder) {
  std::string zip = folder + "/data.zip";
  http::Request request;
  request.url = url;
  request.save_to = zip;
  bool finished = false, ok = false;
  client.start(request, [&](const http::Completion& c) {
    if (c.state == http::State::in_progress) return;
    finished = true;
    ok = c.state == http::State::done && c.status == 200;
  });
  // The app polls its client once a frame, at 60 frames a second, and sleeps to the next frame
  // in between as its frame loop does.
  constexpr auto frame = std::chrono::microseconds(16'667);
  auto next_frame = std::chrono::steady_clock::now();
  while (!finished) {
    client.poll();
    next_frame += frame;
    std::this_thread::sleep_until(next_frame);
  }
  if (!ok) return false;
  archive::Result r = archive::extract(zip, folder + "/Maps");
  fs::remove(zip);
  return r.ok && r.count == pack_maps;
}

bool install_with_tools(const std::string& url, const std::string& folder) {
  std::string zip = folder + "/data.zip";
  std::string cmd = "curl -s -f -o " + shell_quote(zip) + " " + shell_quote(url) + " && unzip -q " +
                    shell_quote(zip) + " -d " + shell_quote(folder + "/Maps");
  bool ok = std::system(cmd.c_str()) == 0;
  fs::remove(zip);
  return ok;
}

void BM_InstallPack(benchmark::State& state) {
  PackServer& s = server();
  if (s.url.empty()) return state.SkipWithError("the pack service did not start");
  auto client = http::make_curl_client({});
  std::string folder = s.work + "/device";
  double app_s = 0, tools_s = 0;
  long peak_over_idle_kb = 0;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto t = std::chrono::steady_clock::now();
    if (!install_with_tools(s.url, folder)) return state.SkipWithError("curl + unzip failed");
    tools_s += seconds_since(t);

    fs::remove_all(folder);
    fs::create_directories(folder);
    long idle = status_kb("VmRSS:");
    reset_peak_rss();
    t = std::chrono::steady_clock::now();
    if (!install_with_app(*client, s.url, folder)) return state.SkipWithError("install failed");
    app_s += seconds_since(t);
    peak_over_idle_kb = std::max(peak_over_idle_kb, status_kb("VmHWM:") - idle);
  }
  fs::remove_all(folder);
  double n = static_cast<double>(state.iterations());
  state.counters["app_ms"] = 1000 * app_s / n;
  state.counters["curl_unzip_ms"] = 1000 * tools_s / n;
  state.counters["ratio"] = app_s / tools_s;
  state.counters["peak_over_idle_MB"] = peak_over_idle_kb / 1024.0;
}
BENCHMARK(BM_InstallPack)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pack installed through the app's download screen, at 60 frames a second: the
// longest frame from "Load maps" until the screen has closed and the downloaded archive is
// gone, each frame timed around the whole step from outside the frame loop. Beside it the time
// the file system takes to unlink the downloaded archive alone (what the frame that removed it
// once waited for).
void BM_InstallFrames(benchmark::State& state) {
  PackServer& s = server();
  if (s.url.empty()) return state.SkipWithError("the pack service did not start");
  double longest = 0, unlink_ms = 0;
  long frames = 0, over_20 = 0;
  for (auto _ : state) {
    AppHarness h(HarnessOptions{
        .network = true, .service_base = s.service.base_url(), .settle_store = false});
    App& a = h.app();
    constexpr auto frame = std::chrono::microseconds(16'667);
    auto next_frame = std::chrono::steady_clock::now();
    auto step = [&] {
      auto t = std::chrono::steady_clock::now();
      h.frames(1);
      double ms = 1000 * seconds_since(t);
      longest = std::max(longest, ms);
      over_20 += ms > 20;
      ++frames;
      next_frame += frame;
      std::this_thread::sleep_until(next_frame);
    };
    for (int i = 0; i < 10; ++i) step();
    h.down(0, 270, 768);
    step();
    h.up(0);
    step();
    auto* screen = a.world.find<PackDownloadScreen>();
    if (!screen) return state.SkipWithError("no download screen");
    for (int i = 0; i < 60 && (screen->alpha < 1 || screen->show_loading_gif); ++i) step();
    a.sys().clipboard_set(s.url);
    for (auto place : {screen->paste_place(), screen->download_place()}) {
      h.down(0, static_cast<float>(place.x), static_cast<float>(place.y));
      step();
      h.up(0);
      step();
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (a.world.find<PackDownloadScreen>() && std::chrono::steady_clock::now() < until) step();
    if (a.tables.catalogue.height() != pack_maps)
      return state.SkipWithError("the pack was not installed");
    for (int i = 0; i < 60; ++i) step();
    if (fs::exists(h.data_dir() + "/Maps/data.zip")) return state.SkipWithError("data.zip left");

    std::string copy = s.work + "/unlink-me.zip";
    fs::copy_file(s.service.packs_dir() + "/pack.zip", copy, fs::copy_options::overwrite_existing);
    auto t = std::chrono::steady_clock::now();
    fs::remove(copy);
    unlink_ms = std::max(unlink_ms, 1000 * seconds_since(t));
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_over_20_ms"] = static_cast<double>(over_20);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["unlink_archive_ms"] = unlink_ms;
}
BENCHMARK(BM_InstallFrames)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
