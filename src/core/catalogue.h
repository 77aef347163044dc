#pragma once
#include <string>
#include <vector>

#include "../platform/key_file.h"
#include "../platform/table.h"
#include "pack_archive.h"

// The map catalogue `catalogue` (one row per map; the row number is the map's identity) and the
// section table `tables.catalogue_sections`, and the operations on them.

namespace col {
constexpr int image = 0, drawing = 1, notes = 2, extra = 3, date = 4, label = 5, dnc = 6, title = 7,
              file = 8, section = 9, shown = 10;
}

void save_catalogue_cell(int column, int row, const Cell& value);
void save_catalogue();
// Writes the catalogue into an open store, under the key `save_catalogue` uses, leaving the closing
// (the file write) to the caller.
void write_catalogue(KeyFile& kf);
void show_all_maps();
void create_demo_maps();
// With a catalogue: every app data file gone and start-up run again (`delete_all_app_data`).
void delete_all_maps();
// Re-points column 0 of rows whose image moved into the maps folder; returns the rows repaired.
int repair_map_paths();
// The same with the files looked up on a worker (two look-ups a row: tens of milliseconds for a
// large catalogue); the repairs are made in the poll step once it is done, to the rows whose
// image path and file name are still the ones looked up.
void repair_map_paths_in_background();

// The title without a final ".jpg" or ".png" (any letter case), unless that extension also
// occurs earlier in the title.
std::string short_title(const std::string& title);

// Building the catalogue from a map pack. `folder` is the maps folder (an app path ending in a
// separator); `names` are the map images the pack's archive put at the top level of it.

// A plain archive: one row per name in ascending order of name, titled by the name and labelled
// 1, 2, 3, ... in the single section "Maps".
Table catalogue_from_files(const std::string& folder, std::vector<std::string> names);
// The single section of a plain archive's catalogue.
Table sections_of_files(int map_count);

// A descriptor's catalogue table as the app keeps it: widened or cut to the catalogue's width,
// with the device's own columns (image path, drawing, notes, last opened) emptied and every row
// shown.
Table catalogue_from_descriptor(const Table& grid);

// Gives the first row naming each file (column 8, exactly) its image path, folder + name.
FileMatch attach_map_files(Table& catalogue, const std::string& folder,
                           std::vector<std::string> names);

// A new edition of a descriptor pack as the app keeps it in place of the installed catalogue
// `old`: the descriptor's table widened or cut to the catalogue's width, drawings and last-opened
// dates emptied, the notes of the old rows carried over by file name (column 8; when several old
// rows share a name, the last of them gives its notes to every new row of that name), and every
// image path set to `folder` + the file name. The other columns are taken as sent.
Table catalogue_from_update(const Table& grid, const Table& old, const std::string& folder);
