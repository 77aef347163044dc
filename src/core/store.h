#pragma once
#include <memory>
#include <string>

#include "../platform/key_file.h"
#include "../platform/table.h"

// The settings store "game-data.ini": one writer pattern everywhere (open, write a few keys,
// close), the first-run write and the start-up read.

constexpr const char* store_marker = "created-00000845";

// The store, read from its file when the file changed since the app last read or wrote it.
KeyFile& store_open();
// Writes the store back; false when that failed (the failure is logged).
bool store_close(KeyFile& kf);
// Takes over a store the start-up has read or initialised, after it was closed.
void store_adopt(std::unique_ptr<KeyFile> kf);
// Opens the store, writes one key (as a number when it is one, else as a text) and closes it.
void ini_saveKey(const std::string& section, const std::string& key, const Cell& value);
// Saves one table as text under section "grids".
void store_save_table(const std::string& key, const Table& t);

// Start-up: whether the store is initialised, the first-run write, the read of every persisted
// value into the app's globals (with the launch count raised and written back).
bool store_is_initialised(const KeyFile& kf);
void store_write_first_run(KeyFile& kf);
void store_read_all(KeyFile& kf);
// Before the first-run write replaces a store file that has content, a dated copy of it is kept.
void store_keep_damaged_copy(const std::string& why);
