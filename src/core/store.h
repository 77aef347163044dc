#pragma once
#include <memory>
#include <optional>
#include <string>

#include "../platform/key_file.h"
#include "../platform/table.h"

// The settings store "game-data.ini": one writer pattern everywhere (open, write a few keys,
// close), the first-run write and the start-up read.
//
// The app holds the whole store in memory from start-up on, and every save writes all of it: a
// file deleted or replaced behind the app's back gets the app's whole state back, never a
// fragment. A store that exists but cannot be read, or holds parts that cannot be read, is never
// written over before its bytes are kept aside as "game-data.ini.<date>-<time>.bak" (the newest
// five such copies are kept); when even that fails, the app runs on the store in memory and
// writes nothing until it starts again.

constexpr const char* store_marker = "created-00000845";
constexpr int store_copies_kept = 5;

// The store as the app holds it.
struct StoreState {
  std::unique_ptr<KeyFile> file;
  // The file's size and time when the app last read or wrote it.
  std::string stamp;
  // False when the file on disk must be left as it is (it could not be kept aside, or it was
  // deleted on purpose): saves then change only the store in memory.
  bool write_to_disk = true;
  // The cause of a write that failed and waits to be retried; empty when none waits.
  std::string write_failure;
};

// A notice for the inbox that tells the user what start-up did with a damaged store.
struct StoreNotice {
  std::string id, title, text;
};

struct StoreStart {
  bool later_run = false;
  std::optional<StoreNotice> notice;
};

// The store as the app holds it (read at start-up).
KeyFile& store_open();
// Writes the whole store back; false when that failed (the failure is logged once, and the
// store saver retries).
bool store_close(KeyFile& kf);
// Opens the store, writes one key (as a number when it is one, else as a text) and closes it.
void ini_saveKey(const std::string& section, const std::string& key, const Cell& value);
// Saves one table as text under section "grids".
void store_save_table(const std::string& key, const Table& t);
// Writes the store when changes wait to be written; false when the write failed.
bool store_write_pending();
// Deletes the store's file; nothing is written again until the app restarts.
bool store_delete();

// Start-up: reads the store into the app's globals (the launch count raised), or writes the
// first-run values when there is none, keeping a store that cannot be read, or parts of which
// cannot be read, aside first. The store is written by the `store_close` that ends start-up.
StoreStart store_start();
bool store_is_initialised(const KeyFile& kf);
void store_write_first_run(KeyFile& kf);
