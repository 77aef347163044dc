/*
 * Writes the app's data folder to one zip file and puts such a file back in place of the current
 * data. A backup holds a manifest, the settings store without its PIN record, a notes export and
 * the files of the maps folder. A restore unpacks into a staging folder, has `check_backup` judge
 * the contents, and only then swaps the maps and the store. The manifest records the folder the
 * backup came from, so that paths in the store can be changed to fit another one. Both functions
 * report through a `DataOutcome` whose message is meant for the user.
 */
#include "backup_restore.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "../core/app_state.h"
#include "../core/background_work.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/start_up.h"
#include "../core/store.h"
#include "../platform/archive.h"
#include "../platform/files.h"
#include "../platform/key_file.h"
#include "../settings/notes_transfer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* backup_format = "terravo-backup";
// `check_backup` accepts exactly this number, so raising it makes earlier backups unreadable
// unless that check changes too.
constexpr int backup_version = 1;
constexpr const char* maps_prefix = "Maps/";

DataOutcome done(const std::string& message) { return {true, message}; }
DataOutcome refused(const std::string& message) { return {false, message}; }

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The folder as the user knows it: the file-system form, without the closing separator.
std::string shown_folder(const std::string& save_location) {
  std::string fs_form = files::to_fs(save_location);
  // A lone "/" is kept, since removing it would leave nothing to show.
  if (fs_form.size() > 1 && fs_form.back() == '/') fs_form.pop_back();
  return fs_form;
}

bool read_catalogue(const KeyFile& kf, Table& t) {
  std::string text = kf.read_string("grids", "global.ds_mapData", "0");
  // A store without a catalogue counts as readable and gives a table with the usual columns and no
  // rows. Only text that `table_read` rejects makes this return false.
  if (text == "0" || text.empty()) {
    t = Table(AppState{}.tables.catalogue_columns, 0);
    return true;
  }
  return table_read(text, t);
}

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // `tm_mon` counts from 0 and `tm_year` from 1900, hence the two additions.
  return date_string(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

bool is_picture(const fs::path& p) {
  std::string ext = p.extension().string();
  // `tolower` is undefined for negative values, which a plain char can hold in a non-ASCII name,
  // hence the cast to unsigned char.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

bool in_drawings(const std::string& entry) {
  // `rfind` with position 0 is a prefix test: "Maps/Drawings/5.png" matches and "Maps/5.png" does
  // not.
  return entry.rfind(std::string(maps_prefix) + "Drawings/", 0) == 0;
}

// Every regular file below the maps folder, as archive entries under "Maps/". Links are left
// out: nothing the app writes there is one.
std::vector<archive::WriteEntry> maps_entries(const std::string& maps_folder) {
  std::vector<archive::WriteEntry> out;
  std::error_code ec;
  fs::path root = files::to_fs(maps_folder);
  // A maps folder that does not exist sets `ec` at once and gives an empty list, so a store
  // without maps can still be backed up.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    // The comparison is with the whole relative path, so only a data.zip directly in the maps
    // folder is left out.
    if (ec || rel.empty() || rel == "data.zip" || BackgroundWork::set_aside(rel)) continue;
    out.push_back({maps_prefix + rel, it->path().string(), "", !is_picture(it->path())});
  }
  return out;
}

// `check_backup` reads back the format, the version and the save location; it does not use the
// counts and names written beside them.
std::string manifest_text(const std::string& save_location, const NotesExport& notes,
                          std::size_t drawings, std::size_t maps) {
  // Nothing is written to this path: the key file only lends its text form.
  auto kf = key_file_new("/nonexistent/terravo-backup.ini");
  kf->write_string("backup", "format", backup_format);
  kf->write_real("backup", "version", backup_version);
  kf->write_string("backup", "app_version", AppState{}.facts.version_text);
  kf->write_string("backup", "created", today());
  kf->write_string("backup", "save_location", save_location);
  kf->write_string("backup", "store", backup_store_name);
  kf->write_string("backup", "notes", backup_notes_name);
  kf->write_real("backup", "notes_count", notes.count);
  kf->write_real("backup", "drawings", static_cast<double>(drawings));
  kf->write_real("backup", "maps", static_cast<double>(maps));
  return kf->text();
}

// Removes a folder when it goes out of scope, unless it was kept.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
  ~TemporaryFolder() {
    // The error code form of `remove_all` is used so that a failed removal does not throw out of a
    // destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // Two copies would each remove the same folder.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A name beside `base` that nothing uses yet.
std::string unused_name(const std::string& base) {
  std::error_code ec;
  // With process number 4711 the first try is base-4711, then base-4711-1, base-4711-2 and so on.
  std::string name = base + "-" + std::to_string(::getpid());
  for (int n = 1; fs::exists(name, ec); ++n)
    name = base + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  return name;
}

// The reason an archive was refused, without the extractor's own lead-in.
std::string reason(const std::string& error) {
  // Cuts at the first ": " only, so "a: b: c" becomes "b: c"; a text without one is returned
  // whole.
  std::size_t cut = error.find(": ");
  return cut == std::string::npos ? error : error.substr(cut + 2);
}

std::string rebased(const std::string& path, const std::string& from, const std::string& to) {
  // Swaps only a leading `from`: with "/old/" and "/new/", "/old/Maps/1.png" becomes
  // "/new/Maps/1.png", and a path elsewhere stays as it is. An empty `from` would match every path
  // and put `to` before it, so it is ruled out.
  if (from.empty() || path.rfind(from, 0) != 0) return path;
  return to + path.substr(from.size());
}

// Points the store's paths into the backed-up folder at the same places in this one.
void rebase_store(KeyFile& kf, Table& catalogue, const std::string& from, const std::string& to) {
  for (int r = 0; r < catalogue.height(); ++r)
    for (int c : {col::image, col::drawing}) {
      const Cell& cell = catalogue.get(c, r);
      // Cells that hold something other than text are left alone.
      if (auto* s = std::get_if<std::string>(&cell)) catalogue.set(c, r, rebased(*s, from, to));
    }
  kf.write_string("grids", "global.ds_mapData", table_write(catalogue));
  std::string downloads = kf.read_string("data", "downloaded_maps_path", "");
  kf.write_string("data", "downloaded_maps_path", rebased(downloads, from, to));
}

// The PIN record and its wrong tries: a 4-digit PIN's hash falls to an offline search in minutes,
// so no backup carries it. A device restored from one asks for a new PIN where the pack
// demands one.
bool holds_pin(const KeyFile& kf) {
  KeyValueMap record;
  bool recorded = map_read(kf.read_string("data", "PIN", ""), record) && record.contains("PIN") &&
                  !cell_text(record.at("PIN")).empty();
  // One sign is enough: a count of wrong tries also makes the store be rewritten, even with no PIN
  // recorded.
  return recorded || kf.read_real("data", "have_set_PIN", 0) != 0 ||
         kf.read_real("data", "PIN_wrong_tries", 0) != 0;
}

// The store's bytes as a backup holds them: as they are, or without the PIN record.
bool backup_store_text(const std::string& store, std::string& out) {
  std::string bytes;
  if (!files::read_text(store, bytes)) return false;
  // Nothing is written to this path: the key file only lends its text form.
  auto kf = key_file_from_text("/nonexistent/game-data.ini", bytes);
  // A store without a PIN goes into the backup byte for byte; the key file's own text form is used
  // only when something had to be cleared.
  if (!holds_pin(*kf)) {
    out = std::move(bytes);
    return true;
  }
  kf->write_string("data", "PIN", map_write(KeyValueMap{{"PIN", std::string()}}));
  kf->write_real("data", "have_set_PIN", 0);
  kf->write_real("data", "PIN_wrong_tries", 0);
  kf->write_real("data", "PIN_last_try", 0);
  out = kf->text();
  return true;
}

// An empty `error` means the backup was accepted. `store_text` is then what the restore writes as
// the new store, with its paths already adjusted.
struct CheckedBackup {
  std::string error;
  std::string store_text;
  std::size_t notes = 0, drawings = 0, maps = 0;
};

// Whether the unpacked archive is a backup: its manifest, an initialised store with a readable
// catalogue, and nothing but the files a backup holds.
CheckedBackup check_backup(const std::string& folder, const archive::Result& unpacked,
                           const std::string& save_location) {
  CheckedBackup out;
  bool loaded = false;
  auto manifest = key_file_open(folder + "/" + backup_manifest_name, &loaded);
  if (!loaded || manifest->read_string("backup", "format", "") != backup_format) {
    out.error = "it has no backup manifest (" + std::string(backup_manifest_name) + ")";
    return out;
  }
  // A missing version reads as 0 and is refused as well.
  if (manifest->read_real("backup", "version", 0) != backup_version) {
    out.error = "it was made by a newer version of the app";
    return out;
  }
  for (const archive::Entry& e : unpacked.entries) {
    // The maps folder's own entry may come without its closing slash, so one is added before
    // comparing. A single unknown entry refuses the whole archive.
    bool known = e.name == backup_manifest_name || e.name == backup_store_name ||
                 e.name == backup_notes_name || e.name + "/" == maps_prefix ||
                 e.name.rfind(maps_prefix, 0) == 0;
    if (!known) {
      out.error = "it holds a file a backup does not (" + e.name + ")";
      return out;
    }
    // The conditional picks which counter to raise; folder entries are not counted.
    if (!e.is_dir && e.name.rfind(maps_prefix, 0) == 0)
      ++(in_drawings(e.name) ? out.drawings : out.maps);
  }
  std::string store_path = folder + "/" + backup_store_name;
  auto store = key_file_open(store_path, &loaded);
  Table catalogue;
  if (!loaded || !store_is_initialised(*store) || !read_catalogue(*store, catalogue)) {
    out.error = "its settings store is missing or cannot be read";
    return out;
  }
  // Counted from the catalogue itself, not taken from the manifest or the notes export.
  out.notes = static_cast<std::size_t>(notes_export_text(catalogue).count);
  std::string from = manifest->read_string("backup", "save_location", "");
  // In the same folder the stored paths already fit, and the store is taken over unchanged.
  // Otherwise its paths are moved to this folder first.
  if (from != save_location) {
    rebase_store(*store, catalogue, from, save_location);
    out.store_text = store->text();
  } else if (!files::read_text(store_path, out.store_text)) {
    out.error = "its settings store cannot be read";
  }
  return out;
}

}  // namespace

DataOutcome backup_app_data(const std::string& data_dir, const std::string& zip_path) {
  std::string save = desktop_save_location(data_dir);
  std::string folder = shown_folder(save);
  std::string store = files::to_fs(save + backup_store_name);
  bool loaded = false;
  auto kf = key_file_open(store, &loaded);
  // Each check and each text is finished before `archive::write`, so a refusal up to that point
  // leaves nothing at `zip_path`.
  if (!loaded) return refused("There is no app data to back up in " + folder + ".");
  Table catalogue;
  if (!store_is_initialised(*kf) || !read_catalogue(*kf, catalogue))
    return refused("The settings store in " + folder + " cannot be read; nothing was backed up.");

  NotesExport notes = notes_export_text(catalogue);
  std::vector<archive::WriteEntry> maps = maps_entries(save + "Maps");
  std::size_t drawings = 0;
  for (const auto& e : maps) drawings += in_drawings(e.name) ? 1 : 0;

  std::string store_text;
  if (!backup_store_text(store, store_text))
    return refused("The settings store in " + folder + " cannot be read; nothing was backed up.");
  std::vector<archive::WriteEntry> entries;
  entries.push_back({backup_manifest_name, "",
                     manifest_text(save, notes, drawings, maps.size() - drawings), true});
  entries.push_back({backup_store_name, "", store_text, true});
  entries.push_back({backup_notes_name, "", notes.text, true});
  entries.insert(entries.end(), maps.begin(), maps.end());
  archive::WriteResult w = archive::write(zip_path, entries);
  if (!w.ok) return refused(w.error);
  return done("Backed up the settings store, " + plural(notes.count, "note", "notes") + ", " +
              plural(drawings, "drawing", "drawings") + " and " +
              plural(maps.size() - drawings, "map image", "map images") + " from " + folder +
              " to " + zip_path + ".");
}

// The current maps folder is replaced as a whole, not merged: maps that are missing from the
// backup are gone afterwards. Until the staged files have passed `check_backup`, the current maps
// and store are not touched.
DataOutcome restore_app_data(const std::string& data_dir, const std::string& zip_path) {
  std::error_code ec;
  if (!fs::is_regular_file(zip_path, ec))
    return refused("Nothing was restored: " + zip_path + " is not a file.");
  std::string save = desktop_save_location(data_dir);
  std::string root = files::to_fs(save);
  std::string folder = shown_folder(save);

  // Unpacked inside the data folder, so that moving the files into place is a rename.
  TemporaryFolder staging(unused_name(root + ".restore"));
  archive::Result unpacked = archive::unpack_to_new_folder(zip_path, staging.path());
  if (!unpacked.ok)
    return refused("Nothing was restored: " + zip_path + " cannot be unpacked (" +
                   reason(unpacked.error) + ").");
  CheckedBackup backup = check_backup(staging.path(), unpacked, save);
  if (!backup.error.empty())
    return refused("Nothing was restored: " + zip_path + " is not a backup of this app (" +
                   backup.error + ").");

  std::string maps = root + "Maps", staged_maps = staging.path() + "/Maps";
  // An empty name means there was no maps folder to move aside; the later steps test for that.
  std::string old_maps = fs::exists(maps, ec) ? unused_name(root + ".restore-replaced") : "";
  if (!old_maps.empty() && !files::rename(maps, old_maps))
    return refused("Nothing was restored: the current maps folder could not be moved aside.");
  // A backup without map files has no staged folder, which counts as success.
  bool maps_in = !fs::exists(staged_maps, ec) || files::rename(staged_maps, maps);
  // The store comes last and is not written at all when the maps failed to move, so on that path
  // the old store still stands beside the old maps.
  if (!maps_in || !files::write_atomic(root + backup_store_name, backup.store_text)) {
    // The old maps go back where they were; were that to fail too, they stay beside it.
    fs::remove_all(maps, ec);
    if (!old_maps.empty() && !files::rename(old_maps, maps))
      return refused("The restore failed and the maps could not be put back; they are in " +
                     old_maps + ".");
    return refused("Nothing was restored: the files could not be put in place in " + folder + ".");
  }
  // The old maps are deleted only now that both new parts are in place. A failure to delete them
  // is ignored, as the restore itself has succeeded.
  if (!old_maps.empty()) fs::remove_all(old_maps, ec);
  // A backup lists files and no empty folders, so these two may be absent after the swap.
  files::make_dirs(maps + "/Drawings");
  files::make_dirs(root + "Update");
  return done("Restored the settings store, " + plural(backup.notes, "note", "notes") + ", " +
              plural(backup.drawings, "drawing", "drawings") + " and " +
              plural(backup.maps, "map image", "map images") + " from " + zip_path + " to " +
              folder + ".");
}
