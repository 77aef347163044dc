#pragma once
#include "../platform/table.h"

// The map catalogue `mapData` (one row per map; the row number is the map's identity) and the
// section table `mapSection`, and the operations on them.

namespace col {
constexpr int image = 0, drawing = 1, notes = 2, extra = 3, date = 4, label = 5, dnc = 6, title = 7,
              file = 8, section = 9, shown = 10;
}

void addSave_mapData(int column, int row, const Cell& value);
void save_mapData();
void showAllMaps();
void createDemoMaps();
void settDeleteMaps();
// Re-points column 0 of rows whose image moved into the maps folder; returns the rows repaired.
int repair_map_paths();

// The title without a final ".jpg" or ".png" (any letter case), unless that extension also
// occurs earlier in the title.
std::string short_title(const std::string& title);
