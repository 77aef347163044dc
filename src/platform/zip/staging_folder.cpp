// Staging folders and the merge of unpacked files into their target, on POSIX calls, because the
// merge must know exactly which step failed to undo the ones before it.
#include "staging_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace archive {

namespace {

// The constructor below builds names from these two constants and remove_staging_folders()
// recognises leftovers by them, so they must change together.
constexpr std::string_view staging_marker = ".staging-";
constexpr std::size_t staging_suffix = 6;  // the XXXXXX that mkdtemp fills in

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string join(const std::string& folder, const std::string& name) {
  return name.empty() ? folder : folder + "/" + name;
}

// Uses lstat(), so a link to a folder counts as existing but not as a folder. Any lstat() failure
// leaves `exists` false.
bool is_folder_at(const std::string& path, bool& exists) {
  struct stat st;
  exists = ::lstat(path.c_str(), &st) == 0;
  return exists && S_ISDIR(st.st_mode);
}

// The steps of a merge, undone in reverse order when a later one fails.
class MergeJournal {
 public:
  MergeJournal() = default;
  MergeJournal(const MergeJournal&) = delete;
  MergeJournal& operator=(const MergeJournal&) = delete;
  // Runs on each early return of merge_into(). The returned FsFailure is built before this, so the
  // errno it carries is not disturbed by the undo calls.
  ~MergeJournal() {
    if (!committed_) undo();
  }

  void made_folder(const std::string& path) { steps_.push_back({Kind::made_folder, path, {}}); }
  // Call this only after the rename succeeded. The step keeps the new place as `path` and the old
  // one as `came_from`, which is the direction undo() needs.
  void moved(const std::string& from, const std::string& to) {
    steps_.push_back({Kind::moved, to, from});
  }
  void commit() { committed_ = true; }

 private:
  enum class Kind { made_folder, moved };
  struct Step {
    Kind kind;
    std::string path;
    std::string came_from;
  };

  // The reverse order matters for a replaced file: the new file first goes back to staging, then
  // the old one returns from the backup to the freed name. Folders made by the merge come last,
  // children before parents, because rmdir() removes only empty ones.
  void undo() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
      if (it->kind == Kind::made_folder)
        ::rmdir(it->path.c_str());
      else
        ::rename(it->path.c_str(), it->came_from.c_str());
    }
  }

  std::vector<Step> steps_;
  bool committed_ = false;
};

// Every folder that the entries need, parents before their children.
std::set<std::string> folders_of(const std::vector<Entry>& entries) {
  // The sorted set gives the order: a string sorts before any longer one it begins, so "a" comes
  // before "a/b". Folders that are only implied by a file's name are added too: "a/b/c.txt" gives
  // "a" and "a/b".
  std::set<std::string> folders;
  for (const Entry& e : entries) {
    if (e.is_dir) folders.insert(e.name);
    for (std::size_t slash = e.name.find('/'); slash != std::string::npos;
         slash = e.name.find('/', slash + 1))
      folders.insert(e.name.substr(0, slash));
  }
  return folders;
}

// `path` is used for the calls and `name` only for the message. A folder that is there already is
// not put in the journal, so an undo leaves it alone.
std::optional<FsFailure> make_folder_in_target(const std::string& path, const std::string& name,
                                               MergeJournal& journal) {
  bool exists = false;
  if (is_folder_at(path, exists)) return std::nullopt;
  // A link ends up here as well, even one that leads to a folder.
  if (exists) return FsFailure{name, ENOTDIR};
  if (::mkdir(path.c_str(), 0755) != 0) return FsFailure{name, errno};
  journal.made_folder(path);
  return std::nullopt;
}

}  // namespace

// "packs/" becomes "packs.staging-XXXXXX"; with the slash left on, the folder would be made inside
// the target instead of beside it. mkdtemp() writes the real name into `pattern`, and on failure
// path_ stays empty, which is what ok() tests.
StagingFolder::StagingFolder(const std::string& target) {
  std::string pattern = without_trailing_slashes(target);
  if (pattern.empty() || pattern == "/") return;
  pattern += staging_marker;
  pattern += std::string(staging_suffix, 'X');
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::optional<FsFailure> StagingFolder::move_to(const std::string& new_folder) {
  std::string to = without_trailing_slashes(new_folder);
  struct stat st;
  // rename() would silently replace an empty folder of that name.
  if (::lstat(to.c_str(), &st) == 0) return FsFailure{to, EEXIST};
  // mkdtemp() makes the folder with mode 0700, so it would otherwise stay closed to other users in
  // its final place.
  if (::chmod(path_.c_str(), 0755) != 0) return FsFailure{to, errno};
  if (::rename(path_.c_str(), to.c_str()) != 0) return FsFailure{to, errno};
  // If the parent cannot be synced the rename is taken back. path_ is still set, so the destructor
  // then removes the folder as after any other failure.
  if (!sync_folder(parent_folder(to))) {
    ::rename(to.c_str(), path_.c_str());
    return FsFailure{to, EIO};
  }
  // An empty path_ tells the destructor that there is nothing left to remove.
  path_.clear();
  return std::nullopt;
}

// Walks the separators from left to right so that parents are made first. For the file "a/b/c.txt"
// `end` is 3, and the loop makes "a" and "a/b"; a bare file name has no separator and needs
// nothing.
std::optional<FsFailure> make_folders(const std::string& root, const std::string& relative,
                                      bool last_is_folder, std::set<std::string>& made) {
  const std::size_t end = last_is_folder ? relative.size() : relative.rfind('/');
  if (end == std::string::npos) return std::nullopt;
  for (std::size_t stop = relative.find('/');; stop = relative.find('/', stop + 1)) {
    if (stop == std::string::npos || stop > end) stop = end;
    std::string path = join(root, relative.substr(0, stop));
    // insert() reports whether the path is new, so mkdir() runs once per path even when many
    // entries share the folder.
    if (made.insert(path).second && ::mkdir(path.c_str(), 0755) != 0) {
      // Saved because the lstat() in is_folder_at() can overwrite errno.
      int error = errno;
      bool exists = false;
      // A case-insensitive file system finds "Sub" when asked for "sub"; both are one folder.
      if (error != EEXIST) return FsFailure{relative, error};
      if (!is_folder_at(path, exists)) return FsFailure{relative, ENOTDIR};
    }
    if (stop == end) break;
  }
  return std::nullopt;
}

bool sync_folder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  // close() stands first so that the descriptor is closed even when fsync() failed.
  return ::close(fd) == 0 && synced;
}

// Works in three stages: folders, then files, then syncing. Each completed change goes into the
// journal right after it happens, so a return at any point before commit() undoes just what was
// done.
std::optional<FsFailure> merge_into(const std::string& from, const std::string& backup,
                                    const std::string& target_folder,
                                    const std::vector<Entry>& entries) {
  const std::string target = without_trailing_slashes(target_folder);
  MergeJournal journal;
  std::vector<std::string> touched{parent_folder(target), target};
  // The target itself may be reached through a link (storage moved elsewhere); the folders inside
  // it may not, or files would land outside it.
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    // A dangling link also gets here, since stat() fails on it; the lstat() inside then finds the
    // link and gives ENOTDIR.
    if (auto failed = make_folder_in_target(target, target, journal)) return failed;
  } else if (!S_ISDIR(st.st_mode)) {
    return FsFailure{target, ENOTDIR};
  }
  for (const std::string& folder : folders_of(entries)) {
    std::string path = join(target, folder);
    if (auto failed = make_folder_in_target(path, folder, journal)) return failed;
    touched.push_back(path);
  }
  std::size_t replaced = 0;
  for (const Entry& e : entries) {
    if (e.is_dir) continue;
    std::string path = join(target, e.name);
    bool exists = false;
    if (is_folder_at(path, exists)) return FsFailure{e.name, EISDIR};
    if (exists) {
      // Backups get plain numbers ("0", "1", ...), so files of the same name from different
      // folders cannot collide and the backup needs no subfolders.
      std::string kept = join(backup, std::to_string(replaced++));
      if (::rename(path.c_str(), kept.c_str()) != 0) return FsFailure{e.name, errno};
      journal.moved(path, kept);
    }
    std::string incoming = join(from, e.name);
    if (::rename(incoming.c_str(), path.c_str()) != 0) return FsFailure{e.name, errno};
    journal.moved(incoming, path);
  }
  // Done before commit(), so that a failed sync still undoes the whole merge.
  for (const std::string& folder : touched)
    if (!sync_folder(folder)) return FsFailure{"", EIO};
  journal.commit();
  return std::nullopt;
}

// The slashes go first because parent_path() of "a/b/" would be "a/b" and not "a".
std::string parent_folder(const std::string& path) {
  fs::path p(without_trailing_slashes(path));
  fs::path parent = p.parent_path();
  return parent.empty() ? "." : parent.string();
}

std::size_t remove_staging_folders(const std::string& parent) {
  std::size_t removed = 0;
  std::error_code ec;
  // Matches are collected first and deleted afterwards, so the folder does not change while it is
  // being listed.
  std::vector<fs::path> stale;
  for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::end(it); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::size_t at = name.rfind(staging_marker);
    // The marker must be followed by exactly six characters and have something before it:
    // "packs.staging-ab12cd" fits with 5 + 9 + 6 = 20.
    if (at == std::string::npos || at == 0 ||
        name.size() != at + staging_marker.size() + staging_suffix)
      continue;
    std::error_code type_ec;
    // symlink_status() does not follow links, so a link with a matching name is left alone.
    if (it->symlink_status(type_ec).type() == fs::file_type::directory) stale.push_back(it->path());
  }
  for (const fs::path& p : stale) {
    std::error_code remove_ec;
    // remove_all() gives the largest uintmax_t on an error; such a folder is not counted, and the
    // loop goes on with the rest.
    if (fs::remove_all(p, remove_ec) != static_cast<std::uintmax_t>(-1) && !remove_ec) ++removed;
  }
  return removed;
}

}  // namespace archive
