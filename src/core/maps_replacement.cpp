#include "maps_replacement.h"

#include <filesystem>
#include <optional>

#include "../platform/files.h"
#include "../platform/key_file.h"
#include "app.h"

namespace {

std::string update_folder(const std::string& root) { return root + "Update"; }
std::string maps_folder(const std::string& root) { return root + "Maps"; }
std::string journal(const std::string& root) { return root + "Update\\replacement.ini"; }

// The version the journal says is being installed; none when it cannot be read.
std::optional<double> journal_target(const std::string& root) {
  bool loaded = false;
  auto j = key_file_open(files::to_fs(journal(root)), &loaded);
  if (!loaded || !j->exists("replacement", "to_version")) return std::nullopt;
  return j->read_real("replacement", "to_version", 0);
}

}  // namespace

std::string incoming_maps_folder(const std::string& root) { return root + "Update\\Maps"; }
std::string outgoing_maps_folder(const std::string& root) { return root + "Update\\Maps.old"; }

bool begin_maps_replacement(const std::string& root, double from_version, double to_version) {
  files::make_dirs(update_folder(root));
  auto j = key_file_new(files::to_fs(journal(root)));
  j->write_real("replacement", "from_version", from_version);
  j->write_real("replacement", "to_version", to_version);
  if (!j->close()) return false;
  if (files::rename(maps_folder(root), outgoing_maps_folder(root))) return true;
  files::remove_file(journal(root));
  return false;
}

// False can also mean that the new maps are in place but "Drawings" could not be made;
// undo_maps_replacement handles both cases.
bool move_in_new_maps(const std::string& root) {
  if (!files::rename(incoming_maps_folder(root), maps_folder(root))) return false;
  return files::make_dirs(maps_folder(root) + "\\Drawings");
}

void finish_maps_replacement(const std::string& root) {
  // The old edition's hundreds of megabytes go on a worker; its name is free at once.
  app().background_work.remove(outgoing_maps_folder(root), root);
  files::remove_file(journal(root));
}

void undo_maps_replacement(const std::string& root) {
  std::string old = outgoing_maps_folder(root), maps = maps_folder(root);
  // With no "Maps.old" the old maps were never moved aside or are already back, so "Maps" is left
  // alone.
  if (files::is_dir(old)) {
    // What stands at "Maps" now is the new edition, or an empty folder a start made meanwhile.
    if (files::exists(maps) && !files::remove_all(maps)) return;
    // The journal stays while the old maps are not back, so that the next start tries again.
    if (!files::rename(old, maps)) return;
  }
  files::remove_all(incoming_maps_folder(root));
  files::remove_file(journal(root));
}

void recover_maps_replacement(const std::string& root, double stored_version) {
  if (files::exists(journal(root))) {
    std::optional<double> target = journal_target(root);
    std::string version = target ? number_text(*target) : std::string("(unknown)");
    if (target && *target == stored_version) {
      if (!files::is_dir(maps_folder(root))) move_in_new_maps(root);
      finish_maps_replacement(root);
      log_line("A map update to version " + version +
               " was stopped after its catalogue was saved; it is now complete");
    } else {
      undo_maps_replacement(root);
      log_line("A map update to version " + version +
               " was stopped half-way; the previous maps are back");
    }
    if (files::exists(journal(root))) {
      log_line(
          "The stopped map update could not be put right; it is tried again at the next start");
      return;
    }
  }
  std::error_code ec;
  if (files::is_dir(update_folder(root)) &&
      !std::filesystem::is_empty(files::to_fs(update_folder(root)), ec)) {
    files::remove_all(update_folder(root));
    log_line("Removed what an unfinished map update left in the Update folder");
  }
  files::make_dirs(update_folder(root));
}
