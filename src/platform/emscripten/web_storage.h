#pragma once
#include <cstdint>
#include <string>

// The app's data folder in the browser: Emscripten's in-memory file system with IndexedDB behind
// it (IDBFS). web_pre.js mounts it and loads it from IndexedDB before main runs; every write
// into it is copied back to IndexedDB by a sync that `keep` asks for.
namespace web_storage {

// Where the data folder is mounted.
const char* data_folder();

// Asks for the files under the data folder to be copied to IndexedDB, `fs_path` having just been
// written (paths elsewhere need nothing). On the main thread this returns at once and the copy
// runs between frames; on another thread (the store's writer) it waits until the copy that
// covers the write has ended, as a write waits for fsync on a disk, unless the main thread is
// itself waiting (see `main_thread_waits`), which no copy could then finish.
void keep(const std::string& fs_path);

// Asks for a copy of everything written so far; returns at once.
void keep_all();

// Marks the stretch in which the main thread runs a frame synchronously from a page event (the
// page is being hidden or left): the frame may wait for the store's writer, so the writer must
// not wait for a copy that needs the main thread.
void main_thread_waits(bool waits);

// The bytes the browser still grants the page (quota less usage), as last estimated; -1 before
// the first estimate.
std::int64_t free_bytes();

// Asks the browser for a new estimate of `free_bytes` (each copy to IndexedDB asks too).
void estimate_free_space();

}  // namespace web_storage
