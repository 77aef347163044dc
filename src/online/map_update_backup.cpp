/*
 * Copies the drawings, notes and catalogue into a time-stamped backup folder, then drops the
 * oldest backups beyond a limit. Everything is gathered in a partial folder, which gets its final
 * name only once each part is written, so a failed write leaves no half-filled backup among the
 * finished ones.
 */
#include "map_update_backup.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "../core/catalogue.h"
#include "../platform/files.h"

namespace fs = std::filesystem;

namespace {

std::string time_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  return stamp;
}

// "Backups\maps-<stamp>", or with "-2", "-3", ... when a backup of that second exists; the names
// sort in the order they were made.
std::string new_backup_name(const std::string& backups) {
  std::string base = "maps-" + time_stamp(), name = base;
  for (int n = 2; files::exists(backups + "\\" + name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

bool copy_drawings(const std::string& from, const std::string& to) {
  std::error_code ec;
  // With no drawings to copy, an empty folder is made, so the backup keeps the same layout.
  if (!files::is_dir(from)) return files::make_dirs(to);
  fs::copy(files::to_fs(from), files::to_fs(to), fs::copy_options::recursive, ec);
  return !ec;
}

void keep_newest(const std::string& backups) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(files::to_fs(backups), ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_directory(ec) && it->path().filename().string().rfind("maps-", 0) == 0)
      names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  // Adding on the left avoids a subtraction that would wrap below zero with fewer names than the
  // limit. With 5 names and a limit of 3, the first two in name order are removed.
  for (std::size_t i = 0; i + kept_update_backups < names.size(); ++i)
    files::remove_all(backups + "\\" + names[i]);
}

}  // namespace

std::string notes_backup_text(const Table& catalogue) {
  std::string out;
  for (int r = 0; r < catalogue.height(); ++r) {
    std::string notes = catalogue.text(col::notes, r);
    if (notes.empty()) continue;
    // The bar separates the fields, so it is taken out of the notes: "a|b" for "x.jpg" becomes
    // "x.jpg|ab|".
    std::erase(notes, '|');
    if (!out.empty()) out += "\r\n";
    out += catalogue.text(col::file, r) + "|" + notes + "|";
  }
  return out;
}

std::string keep_update_backup(const std::string& root, const Table& catalogue) {
  // The folder names are appended directly, so a root that is not empty has to end with a
  // separator.
  std::string partial = root + "Update\\backup.partial";
  std::string backups = root + "Backups";
  // Clears what an interrupted attempt may have left, which would otherwise mix into this backup.
  files::remove_all(partial);
  // The chain stops at the first failure, and the partial folder has to exist before anything is
  // put into it.
  bool written = files::make_dirs(partial) &&
                 copy_drawings(root + "Maps\\Drawings", partial + "\\Drawings") &&
                 files::write_atomic(partial + "\\notes.txt", notes_backup_text(catalogue)) &&
                 files::write_atomic(partial + "\\catalogue.txt", table_write(catalogue)) &&
                 files::make_dirs(backups);
  std::string backup = backups + "\\" + new_backup_name(backups);
  if (!written || !files::rename(partial, backup)) {
    files::remove_all(partial);
    return "";
  }
  // Reached only after success, so a failed attempt costs no older backup, and the new one counts
  // towards the limit.
  keep_newest(backups);
  return backup;
}
