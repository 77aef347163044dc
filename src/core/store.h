#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Stored keys and the app's fields that hold them (section, key: field):
//   data, "PIN": settings.pin_record
//   data, "box_number_width": settings.box_number_width
//   data, "can_display_DNC": settings.can_show_do_not_call
//   data, "downloaded_maps_path": facts.maps_downloaded_path
//   data, "game_version": facts.version_text
//   data, "global.lastDrawingColUsed": settings.last_brush_colour
//   data, "global.rateURL": facts.rate_url
//   data, "global.userCol_theme": settings.theme_colour
//   data, "global.userCol_theme_light": settings.theme_colour_light
//   data, "gradientCol1": settings.gradient_colour_1
//   data, "gradientCol2": settings.gradient_colour_2
//   data, "gradientView": settings.gradient_view
//   data, "gradientX1": settings.gradient_x1
//   data, "gradientX2": settings.gradient_x2
//   data, "gradientY1": settings.gradient_y1
//   data, "gradientY2": settings.gradient_y2
//   data, "have_set_PIN": settings.pin_is_set
//   data, "last_map_number": facts.last_map_number
//   data, "mandatory_PIN": settings.pin_required
//   data, "mapsDownloaded": facts.maps_downloaded
//   data, "saveMapDrawings": settings.save_map_drawings
//   data, "showLastOpenedDate": settings.show_last_opened_date
//   data, "times_game_started": facts.launch_count
//   data, "updateID": facts.pack_edition
//   data, "urlJSON": facts.descriptor_url
//   data, "usedJSON": facts.used_descriptor
//   grids, "global.ds_mapData": tables.catalogue
//   grids, "global.ds_mapSection": tables.catalogue_sections
//   grids, "global.notify_grid": tables.inbox_notices
//   msg, "last_map_used_name": facts.last_map_used_name
//   msg, "secretDrawRainbow": settings.rainbow_brush

constexpr const char* store_marker = "created-00000845";
constexpr int store_copies_kept = 5;

// The store as the app holds it. Its file is written by the app's `StoreWriter`, on a thread of
// its own, which also keeps the file's stamp (size and time of the app's last read or write).
struct StoreState {
  std::unique_ptr<KeyFile> file;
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
// Saves the whole store: the frame thread only turns it into bytes and hands them to the store
// writer, which writes the file. The outcome comes back in the frame loop's poll step
// (`store_poll`): a failure is logged once, the store stays marked unsaved and the store saver
// retries.
void store_close(KeyFile& kf);
// Saves the whole store as `store_close` does and waits for that write: false when it failed
// (with the failure taken as the poll step takes it). For the few saves whose caller must know,
// before it goes on, that the file holds them (an installed pack, a PIN).
bool store_close_and_wait(KeyFile& kf);
// Keys that one save writes together: numbers and texts under "data", tables under "grids".
struct StoreKeys {
  std::vector<std::pair<std::string, double>> numbers;
  std::vector<std::pair<std::string, std::string>> texts, tables;
};
// Writes the keys in one save and waits for it, as `store_close_and_wait` does. When the save
// fails the keys in memory go back to what they held, so that no later save writes them, and
// the result is false.
bool store_save_all_or_nothing(const StoreKeys& keys);
// Opens the store, writes one key (as a number when it is one, else as a text) and closes it.
void store_save_key(const std::string& section, const std::string& key, const Cell& value);
// Saves one table as text under section "grids".
void store_save_table(const std::string& key, const Table& t);
// Hands the store to the writer when changes wait to be written: the save's number, or 0 when
// nothing was handed over (nothing waited, or the store is not written to disk).
long store_write_pending();
// The poll step: takes the outcomes of the writes that ended (logs them, marks the store unsaved
// and arms the store saver after a failure).
void store_poll();
// Waits until every save handed over is written (or failed), then takes the outcomes as the poll
// step does. Tests use it too, before they read the file.
void store_settle();
// As `store_settle`, and the writer thread ends: going to the background, quit, restart and the
// app's end go on only once the file holds the last save.
void store_finish();
// Deletes the store's file, with the copies of damaged stores kept beside it and any temporary
// file of a write, once the writes handed over are done; nothing is written again until the app
// restarts. True when the store's file is gone (or was never there).
bool store_delete();

// Start-up: reads the store into the app's globals (the launch count raised), or writes the
// first-run values when there is none, keeping a store that cannot be read, or parts of which
// cannot be read, aside first. The store is saved by the `store_close` that ends start-up.
StoreStart store_start();
bool store_is_initialised(const KeyFile& kf);
void store_write_first_run(KeyFile& kf);
