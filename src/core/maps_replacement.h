#pragma once
#include <string>

// Replacing the "Maps" folder with a new edition of the pack, so that a stop at any moment (a
// failed step, a full disk, the app killed) leaves either the old maps with the old catalogue or
// the new maps with the new catalogue, never a catalogue that names files that are gone.
//
// The new edition is unpacked into "Update\Maps" first. Then a journal is written, the old
// folder is moved aside to "Update\Maps.old" (renamed, not deleted) and the new one moved into
// place. The settings store's single write of the new catalogue and version is the moment the
// new edition counts as installed; only after it is the old folder removed. The journal names the
// version being installed, so that start-up can tell from the stored "updateID" which way a
// half-finished replacement has to go.
//
// All paths are app paths under `root`, the storage root (`storage.save_location`).

// Where the new edition is unpacked before it replaces the maps.
std::string incoming_maps_folder(const std::string& root);
// Where the old maps wait until the new catalogue is saved.
std::string outgoing_maps_folder(const std::string& root);

// Writes the journal and moves the old maps aside. False when either failed; then nothing has
// moved and no journal is left.
bool begin_maps_replacement(const std::string& root, double from_version, double to_version);
// Moves the new edition into place as "Maps" with an empty "Maps\Drawings". False when that
// failed; the caller then undoes the replacement.
bool move_in_new_maps(const std::string& root);
// After the new catalogue is saved: removes the old maps and the journal.
void finish_maps_replacement(const std::string& root);
// Puts the old maps back and removes the new edition and the journal. Safe to call at any point
// of a replacement, and again after a stop part-way through itself.
void undo_maps_replacement(const std::string& root);

// Start-up, once the store is read: a replacement that a stopped run left half-done is completed
// when the store holds its version, and rolled back otherwise, with a log line either way; then
// whatever an unfinished update left in "Update" (staging folders, an unpacked edition, a backup
// being written) is removed.
void recover_maps_replacement(const std::string& root, double stored_version);
