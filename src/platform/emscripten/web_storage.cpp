// The IndexedDB copy of the data folder. web_platform.js runs at most one FS.syncfs at a time;
// asks are numbered, and a finished copy reports the highest number it covers.
#include "web_storage.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

extern "C" {
void terravo_storage_sync(double number);
void terravo_storage_estimate();
}

namespace web_storage {
namespace {

// A copy that takes longer than this lets the writer go on; the copy still ends later.
constexpr auto longest_wait = std::chrono::seconds(5);

std::atomic<long> asked{0};
std::atomic<bool> main_waits{false};
std::atomic<std::int64_t> free_space{-1};
std::mutex m;
std::condition_variable synced;
long done = 0;

void ask_on_main(int number) { terravo_storage_sync(number); }

bool under_data_folder(const std::string& path) {
  std::string root = std::string(data_folder()) + "/";
  return path.rfind(root, 0) == 0;
}

}  // namespace

const char* data_folder() { return "/data"; }

void keep(const std::string& fs_path) {
  if (!under_data_folder(fs_path)) return;
  long number = ++asked;
  if (emscripten_is_main_runtime_thread()) {
    terravo_storage_sync(static_cast<double>(number));
    return;
  }
  emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, ask_on_main,
                                              static_cast<int>(number));
  if (main_waits) return;
  std::unique_lock lock(m);
  synced.wait_for(lock, longest_wait, [&] { return done >= number || main_waits; });
}

void keep_all() {
  long number = ++asked;
  if (emscripten_is_main_runtime_thread())
    terravo_storage_sync(static_cast<double>(number));
  else
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, ask_on_main,
                                                static_cast<int>(number));
}

void main_thread_waits(bool waits) {
  main_waits = waits;
  if (!waits) return;
  { std::lock_guard lock(m); }
  synced.notify_all();
}

std::int64_t free_bytes() { return free_space; }

void estimate_free_space() { terravo_storage_estimate(); }

}  // namespace web_storage

extern "C" {

EMSCRIPTEN_KEEPALIVE void terravo_storage_synced(double covers, int ok) {
  (void)ok;  // web_platform.js logs a failed copy; the next write asks again
  {
    std::lock_guard lock(web_storage::m);
    web_storage::done = std::max(web_storage::done, static_cast<long>(covers));
  }
  web_storage::synced.notify_all();
}

EMSCRIPTEN_KEEPALIVE void terravo_storage_free(double bytes) {
  web_storage::free_space = static_cast<std::int64_t>(bytes);
}
}
