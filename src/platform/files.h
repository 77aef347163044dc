#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// File and folder operations on app paths. App paths use "\" as separator; it is mapped to the
// platform's separator here, where the path reaches the file system.
namespace files {
std::string to_fs(const std::string& app_path);
bool exists(const std::string& app_path);
bool is_dir(const std::string& app_path);
bool make_dirs(const std::string& app_path);
bool remove_all(const std::string& app_path);
bool remove_file(const std::string& app_path);
bool rename(const std::string& from, const std::string& to);
bool rename(const std::string& from, const std::string& to, std::error_code& ec);
// Names (not paths) of the regular files directly inside a folder, sorted ascending.
std::vector<std::string> list(const std::string& app_folder);
// Names of every entry (files, folders, anything) directly inside a folder, sorted ascending.
std::vector<std::string> list_all(const std::string& app_folder);
// Reads a whole file. `ec` tells why it failed: no_such_file_or_directory when there is no file,
// is_a_directory when the path names a folder, or the system's own error.
bool read_text(const std::string& app_path, std::string& out);
bool read_text(const std::string& app_path, std::string& out, std::error_code& ec);
// Writes a new file under a name no other writer uses, syncs it, renames it over the old one and
// syncs the folder, so that readers see the old or the new content, never a part, and a write
// that reported success outlives a power loss. On failure the old file is untouched and no
// temporary is left.
bool write_atomic(const std::string& app_path, const std::string& data);
bool write_atomic(const std::string& app_path, const std::string& data, std::error_code& ec);
// The same for a file whose content is the parts one after another, written without joining them.
bool write_atomic(const std::string& app_path, const std::vector<std::string_view>& parts,
                  std::error_code& ec);
// Where files live in memory with a durable copy elsewhere (the browser keeps them in IndexedDB),
// a write is durable once that copy is made: this is called with the file-system path after every
// `write_atomic` and `rename` that succeeded, on the writing thread, and returns once the copy
// holds it. Empty (the default): the file system's own sync is all.
void set_after_write(std::function<void(const std::string& fs_path)> make_durable);
// Removes the temporaries of `write_atomic` for this path that writers which have since ended
// left behind (a crash or a power loss between the write and the rename).
void remove_stale_temporaries(const std::string& app_path);

// Bytes free for new files in the file system that holds a folder (file-system path), or -1 when
// unknown. Safe on any thread.
std::int64_t free_space(const std::string& fs_folder);

// A seam for tests of a failing disk: after `skip` operations of a kind that succeed, the next
// `count` fail with `error` (an errno value such as ENOSPC); a count of -1 keeps failing until
// `clear_faults`. A failing write first writes half of what is left, as a disk that fills up part
// way does. A sync is one fsync: of a written file, or of its folder after the rename.
enum class Fault { read, write, rename, sync };
void inject_fault(Fault kind, int error, int count = 1, int skip = 0);
// A disk that is nearly full: `free_space` reports at most this many bytes until `clear_faults`.
void inject_free_space(std::int64_t bytes);
void clear_faults();
}  // namespace files
