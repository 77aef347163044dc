#pragma once
#include <string>

// Backup and restore of everything the app keeps in its data folder: the settings store, the
// maps folder with the drawings, and a readable export of the notes, in one ZIP archive. Both run
// without the app's window or frame loop, and leave the data folder as it was when they fail.

struct DataOutcome {
  bool ok = false;
  std::string message;  // what was done, or why nothing was
};

// Writes the backup of the data folder (`data_dir`, or the default one when empty) to `zip_path`.
// The PIN record is left out: a restored device asks for a new PIN where the pack demands one.
DataOutcome backup_app_data(const std::string& data_dir, const std::string& zip_path);

// Checks that `zip_path` is a backup made by `backup_app_data` and, only then, puts its store,
// maps and drawings in place of those in the data folder. Paths inside the store that named the
// backed-up folder are moved over to this one.
DataOutcome restore_app_data(const std::string& data_dir, const std::string& zip_path);

// The entry that marks an archive as a backup, and the files it names.
constexpr const char* backup_manifest_name = "terravo-backup.ini";
constexpr const char* backup_store_name = "game-data.ini";
constexpr const char* backup_notes_name = "notes.txt";
