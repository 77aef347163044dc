#pragma once
#include <string>
#include <vector>

#include "../platform/table.h"

// Notes export to and import from the clipboard. The text is one record per map with notes, in
// catalogue order, separated by CR LF: the map's key, "|", the notes without any "|", and "|".

// Cuts `text` at every `delimiter` into `list` (emptied first): the fields between the
// delimiters, plus whatever follows the last one ("" when the text ends with it). A text without
// the delimiter, or an empty delimiter, gives the whole text as the one field.
std::vector<std::string>& string_split(const std::string& text, const std::string& delimiter,
                                       std::vector<std::string>& list);
std::vector<std::string> string_split(const std::string& text, const std::string& delimiter);

// The key a map's notes travel under: its file-name key (column 8), or, for a map that has none
// (a plain archive pack), the file name of its image, so that its notes can find it again.
std::string notes_key(const Table& catalogue, int row);

// The first row the key names: by file-name key, else a row without one whose image file name it
// is; -1 when none.
int notes_row_for_key(const Table& catalogue, const std::string& key);

struct NotesExport {
  std::string text;
  int count = 0;
};
NotesExport notes_export_text(const Table& catalogue);

struct NotesImport {
  int count = 0;       // notes written, a key named twice counted twice
  int incomplete = 0;  // a last key without a notes field after it
  std::vector<int> matched_rows;
};
// Writes the notes the text names into the catalogue's rows (nothing is saved here).
NotesImport notes_import_text(const std::string& text, Table& catalogue);

// Copies every map's notes to the clipboard and tells how many.
void export_all_notes();
// Reads the clipboard, imports the notes in it, saves the catalogue and tells how many arrived.
void import_all_notes();
