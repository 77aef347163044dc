#pragma once
#include <string>

#include "../platform/table.h"

// Before a pack update replaces the maps, the user's own work on them is copied into a dated
// folder in the storage, "Backups\maps-YYYYMMDD-HHMMSS": the drawings folder as it is, the notes
// of every map in the notes export's form ("notes.txt": file name, "|", notes, "|", one map a
// line) and the whole catalogue as the store keeps it ("catalogue.txt"). The backup is written
// in the "Update" folder and moved into "Backups" only when it is complete; the three newest
// are kept.

// Writes the backup of `catalogue` and the drawings under `root` (the storage root); returns its
// app path, or "" when it could not be written (nothing of it is left then).
std::string keep_update_backup(const std::string& root, const Table& catalogue);

// The notes of every row that has some, in the notes export's form.
std::string notes_backup_text(const Table& catalogue);

// How many backups are kept.
constexpr int kept_update_backups = 3;
