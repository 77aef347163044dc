// Map pack archives read with libzip. The central directory is checked entry by entry before
// anything is written; then every entry is streamed in 64 KiB chunks into a staging folder, and
// the declared sizes are enforced while the bytes come, because a hostile archive can declare
// anything. Entries are stored or deflated (whatever the installed libzip decompresses); encrypted
// entries, links and multi-part archives are refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string_view>

#include "../archive.h"
#include "../files.h"
#include "../unique_fd.h"
#include "entry_name.h"
#include "staging_folder.h"

namespace archive {

namespace {

// unpack_all allocates one buffer of this size and reuses it for every file, so memory use does
// not grow with the size of an entry.
constexpr std::size_t chunk_bytes = 64 << 10;
// Keeps only the file type of a Unix mode and drops the permissions: 0120777 & 0170000 gives
// 0120000, a link.
constexpr std::uint32_t unix_type_mask = 0170000;
constexpr std::uint32_t unix_symlink = 0120000;

std::string refused(const std::string& why) { return "This file is not a map pack: " + why; }
// The wording up to the colon is also a marker: failed() sets device_failure for errors that start
// with it. Build messages about the device or its storage here, and messages about the archive
// with refused().
std::string not_unpacked(const std::string& why) {
  return "The map pack could not be unpacked: " + why;
}

std::string damaged(const std::string& detail = "") {
  return refused(detail.empty() ? "it is damaged" : "it is damaged (" + detail + ")");
}

// A comma goes before a digit when the digits left from there on are a multiple of three: in
// "10000" that is i = 2 (5 - 2 = 3), which gives "10,000". The test i > 0 keeps "100" from
// starting with a comma.
std::string count_text(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Rounds up in both units, so a need is never shown smaller than it is. Below 1 GB it counts whole
// megabytes, and a single byte shows as "1 MB". From there on it counts tenths: one and a half GB
// is 15 tenths, "1.5 GB", while 20 tenths has no remainder and loses its decimal, "2 GB".
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t mb = 1ull << 20, gb = 1ull << 30;
  if (bytes < gb) return std::to_string((bytes + mb - 1) / mb) + " MB";
  double tenths = std::ceil(static_cast<double>(bytes) / gb * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%.*f GB", std::fmod(tenths, 10) == 0 ? 0 : 1, tenths / 10);
  return text;
}

// Compares before adding because an unsigned sum would wrap to a small number, and a huge need
// would then seem to fit on the disk.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

// An open entry reads through its archive, so it has to be closed while the Zip is still open. As
// a local of write_entry it is closed on every way out of that function.
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

struct Planned {
  zip_uint64_t index = 0;
  Entry entry;
};

// The items may be used only when `error` is empty; after a failure some of them can still be
// blank. The archive stays open with them because each index is read again from this same handle
// while unpacking.
struct Plan {
  Zip zip;
  std::vector<Planned> items;
  std::string error;
};

// The names seen so far, so that no two entries write the same file or a file where another
// entry needs a folder.
class NameRegistry {
 public:
  // Each parent of the path is registered as a folder first: "a/b/c.txt" adds "a" and "a/b", and
  // fails if either is already a file. A failed call can leave some parents registered, which does
  // no harm because the whole archive is refused then.
  bool add(const EntryName& name) {
    for (std::size_t slash = name.path.find('/'); slash != std::string::npos;
         slash = name.path.find('/', slash + 1)) {
      std::string folder = name.path.substr(0, slash);
      if (files_.count(folder)) return false;
      folders_.insert(folder);
    }
    if (files_.count(name.path)) return false;
    // A folder that earlier files only implied may still be listed once: "maps/a.txt" followed by
    // "maps/" passes, and a second "maps/" fails.
    if (name.is_dir) {
      if (!listed_folders_.insert(name.path).second) return false;
      folders_.insert(name.path);
      return true;
    }
    // Catches the folder that came first: "a/b" and then "a". The opposite order, "a" and then
    // "a/b", already fails in the loop above.
    return !folders_.count(name.path) && files_.insert(name.path).second;
  }

 private:
  std::set<std::string> files_, folders_, listed_folders_;
};

// Looks for the signature of a ZIP local file header. A file that cannot be opened or holds fewer
// than four bytes counts as not starting like one.
bool starts_like_zip(const std::string& path) {
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char head[4] = {};
  return in.get() >= 0 && ::read(in.get(), head, sizeof head) == sizeof head &&
         std::string_view(head, sizeof head) == std::string_view("PK\3\4", 4);
}

// Decides who is at fault: a file that cannot be opened, or a lack of memory, is reported as a
// failure of the device, and the other codes as a fault of the archive.
std::string open_error(int code, const std::string& path) {
  switch (code) {
    case ZIP_ER_NOZIP:
      // A file that begins like an archive but has no directory at its end was cut short.
      return starts_like_zip(path) ? damaged("truncated") : refused("it is not a ZIP archive");
    case ZIP_ER_OPEN:
    case ZIP_ER_MEMORY: return not_unpacked("the downloaded file cannot be read");
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return damaged("truncated");
    default: return damaged();
  }
}

std::string read_error(int code) {
  switch (code) {
    case ZIP_ER_CRC: return damaged("a file's checksum is wrong");
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return damaged("truncated");
    case ZIP_ER_COMPNOTSUPP: return refused("it is compressed in a way this app cannot read");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return refused("it is encrypted");
    case ZIP_ER_MEMORY: return not_unpacked("there is not enough memory");
    default: return damaged();
  }
}

// Every branch goes through not_unpacked, so failed() marks each of these as a device failure. The
// name passes through shown_entry_name before it enters a message.
std::string fs_error(const FsFailure& f) {
  std::string name = " (" + shown_entry_name(f.name) + ")";
  switch (f.error) {
    case ENOSPC:
    case EDQUOT: return not_unpacked("the storage is full");
    case EISDIR: return not_unpacked("a folder is in the way of a file" + name);
    case ENOTDIR: return not_unpacked("a file is in the way of a folder" + name);
    case EEXIST: return not_unpacked("the folder exists already" + name);
    default:
      return not_unpacked(f.name.empty() ? "the folder could not be written"
                                         : "a file could not be written" + name);
  }
}

// The upper 16 bits of the external attributes hold a Unix mode only if the entry was made on a
// Unix system, hence the test of `system`. For example 0xA1FF0000 >> 16 is 0xA1FF, octal 0120777,
// whose type is a link.
bool is_symlink(zip_t* z, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  return zip_file_get_external_attributes(z, index, 0, &system, &attributes) == 0 &&
         system == ZIP_OPSYS_UNIX && ((attributes >> 16) & unix_type_mask) == unix_symlink;
}

// Multiplying instead of dividing lets a declared compressed size of 0 work: with `size` above the
// minimum such an entry counts as a bomb. The minimum spares small files, which can shrink very
// far without being harmful.
bool is_bomb(const zip_stat_t& st, const Limits& limits) {
  return st.size > limits.bomb_min_bytes &&
         static_cast<double>(st.size) > limits.bomb_ratio * static_cast<double>(st.comp_size);
}

// Checks one entry of the directory; on success fills `out` and adds to `total`.
std::string check_entry(zip_t* z, zip_uint64_t index, const Limits& limits, NameRegistry& names,
                        std::uint64_t& total, Planned& out) {
  // libzip marks in `valid` which fields it filled in. The checks below read these four, so an
  // entry lacking one of them is refused before an unset value is used.
  constexpr zip_uint64_t needed =
      ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  zip_stat_t st;
  // libzip turns a NUL inside a stored name into a space, so no name is cut short by one.
  if (zip_stat_index(z, index, 0, &st) != 0 || (st.valid & needed) != needed) return damaged();
  // For messages only; the path that is written to disk comes from clean_entry_name.
  const std::string shown = shown_entry_name(st.name);
  EntryName name = clean_entry_name(st.name);
  if (name.problem == EntryName::Problem::leaves_folder)
    return refused("an entry's name leaves its folder (" + shown + ")");
  if (name.problem == EntryName::Problem::empty) return damaged("an entry has no name");
  if (is_symlink(z, index)) return refused("it holds a symbolic link (" + shown + ")");
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return refused("it is encrypted");
  if (!names.add(name)) return refused("two entries have the same name (" + shown + ")");
  if (!name.is_dir) {
    // The 0 asks whether the method can be decompressed, not compressed. Asking here refuses the
    // pack before any file is written.
    if (!zip_compression_method_supported(st.comp_method, 0))
      return refused("it is compressed in a way this app cannot read");
    if (is_bomb(st, limits)) return refused("an entry is compressed suspiciously far (a ZIP bomb)");
    // `total` starts at 0 and grows only after this test, so it stays within the limit and the
    // subtraction cannot wrap. With a limit of 100 and a total of 70, a size of 40 is more than
    // the 30 left and is refused. Testing total + size instead could overflow on a huge declared
    // size.
    if (st.size > limits.max_total_bytes - total)
      return refused("it unpacks to more than " + size_text(limits.max_total_bytes));
    total += st.size;
  }
  out.index = index;
  // A folder gets size 0 whatever the directory declares for it, since its size was not checked or
  // added to the total.
  out.entry = Entry{name.path, name.is_dir ? 0 : st.size, name.is_dir};
  return "";
}

// Shared by the three public functions that open a pack. It stops at the first problem, and
// callers must look at `error` before they touch the items. The stat comes first so that a missing
// download is reported as a device failure and not as a bad archive.
Plan read_plan(const std::string& zip_path, const Limits& limits) {
  Plan plan;
  struct stat st;
  if (::stat(zip_path.c_str(), &st) != 0) {
    plan.error = not_unpacked("the downloaded file is missing");
    return plan;
  }
  if (!S_ISREG(st.st_mode)) {
    plan.error = refused("it is not a ZIP archive");
    return plan;
  }
  int code = 0;
  plan.zip.reset(zip_open(zip_path.c_str(), ZIP_RDONLY, &code));
  if (!plan.zip) {
    plan.error = open_error(code, zip_path);
    return plan;
  }
  zip_int64_t count = zip_get_num_entries(plan.zip.get(), 0);
  if (count < 0) {
    plan.error = damaged();
    return plan;
  }
  // Comes before the resize below, so that an archive cannot make the item list larger than the
  // limit allows.
  if (static_cast<std::uint64_t>(count) > limits.max_entries) {
    plan.error = refused("it holds more than " + count_text(limits.max_entries) + " files");
    return plan;
  }
  NameRegistry names;
  std::uint64_t total = 0;
  plan.items.resize(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    plan.error = check_entry(plan.zip.get(), i, limits, names, total, plan.items[i]);
    if (!plan.error.empty()) return plan;
  }
  return plan;
}

std::string check_free_space(const std::string& folder, const std::vector<Planned>& items) {
  struct statvfs vfs;
  if (::statvfs(folder.c_str(), &vfs) != 0) return "";  // the writes will tell
  std::uint64_t block = vfs.f_frsize ? vfs.f_frsize : 4096;
  std::uint64_t need = 0;
  for (const Planned& item : items) {
    // Files occupy whole blocks, so sizes are rounded up: with 4096-byte blocks, 10000 bytes count
    // as 3 blocks. An exact multiple counts one block extra and an empty file counts one, which
    // leaves a little room for bookkeeping.
    std::uint64_t blocks = item.entry.is_dir ? 1 : item.entry.size / block + 1;
    need = saturating_add(need, blocks > UINT64_MAX / block ? UINT64_MAX : blocks * block);
  }
  // A negative answer means the free space is not known; the block count from statvfs is used
  // then.
  std::int64_t free = files::free_space(folder);
  std::uint64_t available = free >= 0 ? static_cast<std::uint64_t>(free)
                                      : static_cast<std::uint64_t>(vfs.f_bavail) * block;
  if (need > available)
    return not_unpacked("it unpacks to more than the free space (needs " + size_text(need) + ")");
  return "";
}

// A single write may take only part of the data, so it goes on from where the last one stopped,
// and repeats a call that a signal interrupted. On failure errno is left as write set it, for the
// caller to report.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string write_entry(zip_t* z, const Planned& item, const std::string& path,
                        std::vector<char>& buffer) {
  ZipFile in(zip_fopen_index(z, item.index, 0));
  if (!in) return read_error(zip_error_code_zip(zip_get_error(z)));
  // O_EXCL and O_NOFOLLOW make this succeed only for a name that does not exist yet, so no earlier
  // file is overwritten and no link is followed.
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.ok()) {
    // Only a case-insensitive file system lets two checked names meet here.
    if (errno == EEXIST)
      return refused("two entries have the same name (" + shown_entry_name(item.entry.name) + ")");
    return fs_error({item.entry.name, errno});
  }
  // Counted before each chunk is written, so no more than the declared size reaches the disk. A
  // file declared as 100000 bytes arrives as 65536 and 34464; one byte more ends in an error
  // before its chunk is written.
  std::uint64_t written = 0;
  for (;;) {
    zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
    if (n < 0) return read_error(zip_error_code_zip(zip_file_get_error(in.get())));
    if (n == 0) break;
    written += static_cast<std::uint64_t>(n);
    // Enforcing each declared size also holds the total to the checked sum.
    if (written > item.entry.size) return damaged("a file is longer than it says");
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n)))
      return fs_error({item.entry.name, errno});
  }
  if (written != item.entry.size) return damaged("truncated");
  if (::fsync(out.get()) != 0) return fs_error({item.entry.name, errno});
  // Closed by hand and not left to the destructor, because a file system may report a failed write
  // only at close.
  if (int error = out.close()) return fs_error({item.entry.name, error});
  return "";
}

std::string unpack_all(zip_t* z, const std::vector<Planned>& items, const std::string& root) {
  std::vector<char> buffer(chunk_bytes);
  std::set<std::string> folders;
  for (const Planned& item : items) {
    // Called for files too, because an archive need not list the folders that its files lie in.
    if (auto failed = make_folders(root, item.entry.name, item.entry.is_dir, folders))
      return fs_error(*failed);
    if (item.entry.is_dir) continue;
    std::string error = write_entry(z, item, root + "/" + item.entry.name, buffer);
    if (!error.empty()) return error;
  }
  // Folders are synced after the last file is created: syncing a file does not by itself make its
  // name in the folder durable.
  folders.insert(root);
  for (const std::string& folder : folders)
    if (!sync_folder(folder)) return fs_error({"", EIO});
  return "";
}

Result failed(std::string error) {
  Result r;
  // rfind with position 0 tests only the start of the text. It has to run before the error is
  // moved from on the next line.
  r.device_failure = error.rfind(not_unpacked(""), 0) == 0;
  r.error = std::move(error);
  return r;
}

Result succeeded(const std::vector<Planned>& items) {
  Result r;
  r.ok = true;
  r.entries.reserve(items.size());
  for (const Planned& item : items) r.entries.push_back(item.entry);
  r.count = r.entries.size();
  return r;
}

}  // namespace

Result check(const std::string& zip_path, const Limits& limits) {
  Plan plan = read_plan(zip_path, limits);
  return plan.error.empty() ? succeeded(plan.items) : failed(plan.error);
}

// Everything is unpacked into `incoming` first, so an error in the archive or a full disk shows up
// before merge_into is given the target folder. `replaced` is a second staging folder that only
// the merge uses.
Result extract(const std::string& zip_path, const std::string& target_folder,
               const Limits& limits) {
  Plan plan = read_plan(zip_path, limits);
  if (!plan.error.empty()) return failed(plan.error);
  if (auto error = check_free_space(parent_folder(target_folder), plan.items); !error.empty())
    return failed(error);
  StagingFolder incoming(target_folder), replaced(target_folder);
  if (!incoming.ok() || !replaced.ok())
    return failed(not_unpacked("no folder can be made beside " + target_folder));
  if (auto error = unpack_all(plan.zip.get(), plan.items, incoming.path()); !error.empty())
    return failed(error);
  plan.zip.reset();
  // Built before the merge, which takes its list of entries, but returned only if the merge
  // succeeds.
  Result r = succeeded(plan.items);
  if (auto failure = merge_into(incoming.path(), replaced.path(), target_folder, r.entries))
    return failed(fs_error(*failure));
  return r;
}

Result unpack_to_new_folder(const std::string& zip_path, const std::string& new_folder,
                            const Limits& limits) {
  struct stat st;
  // lstat and not stat, so that a link pointing nowhere also counts as something in the way.
  // Testing this first saves unpacking a whole pack for nothing.
  if (::lstat(new_folder.c_str(), &st) == 0) return failed(fs_error({new_folder, EEXIST}));
  Plan plan = read_plan(zip_path, limits);
  if (!plan.error.empty()) return failed(plan.error);
  if (auto error = check_free_space(parent_folder(new_folder), plan.items); !error.empty())
    return failed(error);
  StagingFolder staging(new_folder);
  if (!staging.ok()) return failed(not_unpacked("no folder can be made beside " + new_folder));
  if (auto error = unpack_all(plan.zip.get(), plan.items, staging.path()); !error.empty())
    return failed(error);
  plan.zip.reset();
  if (auto failure = staging.move_to(new_folder)) return failed(fs_error(*failure));
  return succeeded(plan.items);
}

std::size_t remove_stale_staging(const std::string& parent_folder) {
  return remove_staging_folders(parent_folder);
}

}  // namespace archive
