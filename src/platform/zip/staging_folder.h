#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../archive.h"

// The file-system side of extraction: a staging folder beside the target that is removed on every
// path unless it was moved into place, and the all-or-nothing merge of its files into a target.
namespace archive {

// A failed file-system step: the entry it concerned and the errno that says why. EISDIR and
// ENOTDIR also stand for a folder where a file belongs and the reverse.
struct FsFailure {
  std::string name;
  int error = 0;
};

class StagingFolder {
 public:
  // Makes "<target>.staging-XXXXXX" beside `target`; ok() tells whether that worked.
  explicit StagingFolder(const std::string& target);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Renames the folder to `new_folder`, which must not exist, and syncs their parent. From then
  // on the folder is no longer removed here.
  std::optional<FsFailure> move_to(const std::string& new_folder);

 private:
  std::string path_;
};

// Creates the folders of `relative` below `root` that are missing (the last part too when
// `last_is_folder`), each at most once per `made`, which collects them for syncing.
std::optional<FsFailure> make_folders(const std::string& root, const std::string& relative,
                                      bool last_is_folder, std::set<std::string>& made);

// Syncs a folder, so that the names created in it survive a power cut.
bool sync_folder(const std::string& path);

// Moves the entries unpacked below `from` into `target` (created when missing), replacing files
// of the same name; replaced files go to `backup`. Either every file is in place and every touched
// folder synced, or every step is undone and `target` is as it was.
std::optional<FsFailure> merge_into(const std::string& from, const std::string& backup,
                                    const std::string& target, const std::vector<Entry>& entries);

// The folder that holds `path` ("." for a bare name).
std::string parent_folder(const std::string& path);

// Removes every "<name>.staging-XXXXXX" folder directly inside `parent`; returns how many.
std::size_t remove_staging_folders(const std::string& parent);

}  // namespace archive
