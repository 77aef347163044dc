#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ZIP archives as the app receives them from any web server: checked before anything is written,
// extracted by streaming into a staging folder beside the target, and moved into place only when
// every entry is out. Paths are file-system paths (see files::to_fs).
namespace archive {

struct Limits {
  std::size_t max_entries = 20000;
  std::uint64_t max_total_bytes = 8ull << 30;   // uncompressed, also capped by free space
  std::uint64_t bomb_min_bytes = 100ull << 20;  // an entry this large ...
  double bomb_ratio = 200;                      // ... compressed more than this is refused
};

struct Entry {
  std::string name;        // cleaned: "/" separated, no empty, "." or trailing parts
  std::uint64_t size = 0;  // uncompressed
  bool is_dir = false;
};

struct Result {
  bool ok = false;
  std::string error;  // why it was refused or failed, for the user
  // The failure lies with this device (its storage is full, a folder cannot be written), not
  // with the archive.
  bool device_failure = false;
  std::vector<Entry> entries;  // every entry that was (or would be) written, in archive order
  std::size_t count = 0;       // number of entries, folders included
};

// Reads an archive's directory and checks every entry against the limits and the rules (no
// entry leaving the target folder, no links, no encryption, no two entries of one name); writes
// nothing. An archive without entries passes with a count of 0.
Result check(const std::string& zip_path, const Limits& limits = {});

// Checks, then extracts into a fresh staging folder beside `target_folder` (created when
// missing); on success the files of the archive are moved into `target_folder` (existing files
// of the same name are replaced), other files of the target stay. On failure nothing in
// `target_folder` has changed and no staging folder remains.
Result extract(const std::string& zip_path, const std::string& target_folder,
               const Limits& limits = {});

// Checks, then extracts into `new_folder`, which must not exist yet: the entries go into a staging
// folder beside it that is renamed to `new_folder` once every entry is out. On failure neither
// folder exists.
Result unpack_to_new_folder(const std::string& zip_path, const std::string& new_folder,
                            const Limits& limits = {});

// One file of an archive to be written: its name inside the archive, and its bytes, read from a
// file when `fs_path` is given and taken from `data` otherwise.
struct WriteEntry {
  std::string name;
  std::string fs_path;
  std::string data;
  // Files that are compressed already (JPEG, PNG) are stored as they are.
  bool compress = true;
};

struct WriteResult {
  bool ok = false;
  std::string error;
  std::size_t count = 0;  // entries written
};

// Writes a new archive of `entries` to `zip_path`. Names are "/" separated relative paths, each
// used once, with no empty, "." or ".." part; anything else is refused before a byte is written.
// The archive is written to a temporary file beside `zip_path` that replaces it only once it is
// complete, so a failure leaves whatever was there.
WriteResult write(const std::string& zip_path, const std::vector<WriteEntry>& entries);

// Removes the staging folders ("<name>.staging-XXXXXX") that a run stopped during an extraction
// left in `parent_folder`; returns how many. Meant for start-up, before any extraction begins.
std::size_t remove_stale_staging(const std::string& parent_folder);

}  // namespace archive
