/*
 * Moves map notes between the catalogue and the clipboard as plain text. Export walks the rows and
 * writes a key and notes for each map that has some; import splits the text into fields, takes
 * them in pairs and looks up the row for each key. The text functions work on any table and touch
 * neither clipboard nor store, while the two functions at the end connect them to the app, its log
 * and its dialogs.
 */
#include "notes_transfer.h"

#include <algorithm>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../dialogs/show_dialog.h"

std::vector<std::string>& string_split(const std::string& text, const std::string& delimiter,
                                       std::vector<std::string>& list) {
  list.clear();
  if (delimiter.empty()) {
    list.push_back(text);
    return list;
  }
  std::size_t start = 0;
  // "a|b|" cut at "|" gives "a" and "b" here, and the "" after the last delimiter is added below
  // the loop.
  for (std::size_t at = text.find(delimiter); at != std::string::npos;
       at = text.find(delimiter, start)) {
    list.push_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  list.push_back(text.substr(start));
  return list;
}

std::vector<std::string> string_split(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> list;
  string_split(text, delimiter, list);
  return list;
}

namespace {

std::string image_file_name(const Table& catalogue, int row) {
  std::string path = catalogue.text(col::image, row);
  // Accepts both kinds of slash: "maps\one/a.png" gives "a.png".
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string without(const std::string& text, const std::string& chars) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (chars.find(c) == std::string::npos) out += c;
  return out;
}

}  // namespace

std::string notes_key(const Table& catalogue, int row) {
  std::string key = catalogue.text(col::file, row);
  return key.empty() ? image_file_name(catalogue, row) : key;
}

// Two passes, so that a file-name key in a later row wins over an image name in an earlier one.
int notes_row_for_key(const Table& catalogue, const std::string& key) {
  for (int r = 0; r < catalogue.height(); ++r)
    if (catalogue.text(col::file, r) == key) return r;
  for (int r = 0; r < catalogue.height(); ++r)
    if (catalogue.text(col::file, r).empty() && image_file_name(catalogue, r) == key) return r;
  return -1;
}

NotesExport notes_export_text(const Table& catalogue) {
  NotesExport out;
  for (int r = 0; r < catalogue.height(); ++r) {
    // A cell never written holds a number (a table's empty cell), not notes.
    if (cell_is_number(catalogue.get(col::notes, r))) continue;
    std::string notes = catalogue.text(col::notes, r);
    if (notes.empty()) continue;
    // Depends on the records written and not on the row, so skipped rows leave no blank lines.
    if (out.count != 0) out.text += "\r\n";
    out.text += notes_key(catalogue, r) + "|" + without(notes, "|") + "|";
    ++out.count;
  }
  return out;
}

NotesImport notes_import_text(const std::string& text, Table& catalogue) {
  NotesImport out;
  // Without the line breaks, keys and notes simply alternate: two records "k1|n1|" and "k2|n2|"
  // split into k1, n1, k2, n2 and "", five fields that make two pairs.
  std::vector<std::string> fields = string_split(without(text, "\r\n"), "|");
  std::size_t pairs = fields.size() / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::string& key = fields[2 * i];
    // An empty key would otherwise match the first row that has no file-name key and overwrite its
    // notes.
    if (key.empty()) continue;
    int row = notes_row_for_key(catalogue, key);
    if (row < 0) continue;
    catalogue.set(col::notes, row, fields[2 * i + 1]);
    out.matched_rows.push_back(row);
    ++out.count;
  }
  // A text cut off after a key leaves that key alone at the end; the empty field after a final
  // "|" is no record at all.
  if (fields.size() % 2 == 1 && !fields.back().empty()) out.incomplete = 1;
  return out;
}

void export_all_notes() {
  App& a = app();
  NotesExport e = notes_export_text(a.tables.catalogue);
  a.sys().clipboard_set(e.text);
  log_line("Exported " + std::to_string(e.count) + " notes to the clipboard");
  show_dialog(
      "message", "Exported Notes",
      "Copied " + std::to_string(e.count) + " notes to clipboard. Paste somewhere to save.");
}

void import_all_notes() {
  App& a = app();
  if (!a.sys().clipboard_has_text()) {
    log_line("Empty Clipboard");
    show_dialog("message", "Empty Clipboard", "No text found copied into the clipboard.");
    return;
  }
  // Changes the app's own catalogue in memory; it is stored by the save at the end.
  NotesImport result = notes_import_text(a.sys().clipboard_get(), a.tables.catalogue);
  for (int row : result.matched_rows)
    log_line("Found match at pos " + std::to_string(row) + ", " +
             a.tables.catalogue.text(col::title, row));
  std::string text = "Successfully imported " + std::to_string(result.count) + " map notes.";
  if (result.incomplete > 0) {
    log_line("Skipped a key without notes at the end of the text");
    text.append(" ")
        .append(std::to_string(result.incomplete))
        .append(" incomplete record skipped.");
  }
  show_dialog("message", "Import Complete", text);
  save_catalogue();
}
