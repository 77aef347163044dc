// File and folder operations on std::filesystem and POSIX (for the synced, atomic write).
#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <mutex>

#include "unique_fd.h"

namespace fs = std::filesystem;

namespace files {

namespace {

// One armed fault. The zero defaults mean nothing is armed, and a negative count never runs down.
struct InjectedFault {
  int error = 0;
  int count = 0;
  int skip = 0;
};
// Indexed by the value of Fault, so the size has to match the number of its values. Guarded by
// faults_mutex.
InjectedFault faults[4];
// The store's writer thread takes faults while a test arms others.
std::mutex faults_mutex;
// A negative value means no limit. Zero is a real limit and reports a full disk.
std::atomic<std::int64_t> free_space_limit{-1};

// The error an injected fault of this kind makes the operation fail with, or 0.
int take_fault(Fault kind) {
  std::lock_guard<std::mutex> lock(faults_mutex);
  InjectedFault& f = faults[static_cast<int>(kind)];
  if (f.count == 0) return 0;
  // Skipped operations are used up before the count is touched. With count 1 and skip 1 the first
  // call returns 0, the second returns the error, and the third finds count 0 and returns 0 again.
  if (f.skip > 0) {
    --f.skip;
    return 0;
  }
  // Only a positive count is spent, so -1 stays armed until clear_faults.
  if (f.count > 0) --f.count;
  return f.error;
}

// Called without a lock on whichever thread writes, so set it before other threads start writing.
std::function<void(const std::string&)> after_write;

void made(const std::string& fs_path) {
  if (after_write) after_write(fs_path);
}

std::error_code errno_code(int e) { return {e, std::generic_category()}; }

// Temporaries are named "<file>.<pid>-<n>.tmp": unique among processes, and a leftover one says
// which process wrote it.
std::string temporary_for(const std::string& path) {
  // Atomic because several threads may write at once; together with the process number it keeps
  // their temporaries apart. The first one of process 1234 for "store.ini" is
  // "store.ini.1234-1.tmp", in the same folder as its target, so the rename stays within one file
  // system.
  static std::atomic<unsigned long> sequence{0};
  return path + "." + std::to_string(::getpid()) + "-" + std::to_string(++sequence) + ".tmp";
}

// Writes the parts in order with as few system calls as the system allows.
bool write_all(int fd, const std::vector<std::string_view>& parts, int& error) {
  // Empty parts are left out, so each entry still pending has bytes to write. The entries point
  // into the caller's data, which must stay alive until this returns; writev only reads it, which
  // makes the const_cast harmless.
  std::vector<iovec> pending;
  pending.reserve(parts.size());
  for (std::string_view part : parts)
    if (!part.empty()) pending.push_back({const_cast<char*>(part.data()), part.size()});
  std::size_t first = 0;
  while (first < pending.size()) {
    if (int injected = take_fault(Fault::write)) {
      // Leaves a torn temporary behind the injected error: of a single 10,000-byte part, 5,000
      // bytes reach the file. The result is unused because the write is reported as failed either
      // way.
      [[maybe_unused]] ssize_t part =
          ::write(fd, pending[first].iov_base, pending[first].iov_len / 2);
      error = injected;
      return false;
    }
    // writev refuses more than IOV_MAX entries in one call, so a longer list takes several rounds.
    int count = static_cast<int>(std::min<std::size_t>(pending.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, pending.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    auto done = static_cast<std::size_t>(n);
    // writev may stop anywhere, even inside a part. With parts of 10 and 20 bytes and 15 written,
    // the first part is passed, 5 bytes remain in done, and the second part then starts 5 bytes
    // further on with 15 left.
    while (first < pending.size() && done >= pending[first].iov_len)
      done -= pending[first++].iov_len;
    if (done > 0) {
      pending[first].iov_base = static_cast<char*>(pending[first].iov_base) + done;
      pending[first].iov_len -= done;
    }
  }
  return true;
}

// Flushes a file to the disk: 0, or the error.
int sync_file(int fd) {
  if (int injected = take_fault(Fault::sync)) return injected;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes a rename in the folder durable. File systems that cannot sync a folder report EINVAL;
// there the rename is as durable as that file system makes it.
int sync_folder(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return errno;
  // Goes through sync_file, so a folder sync also uses up an injected sync fault.
  int error = sync_file(dir.get());
  return error == EINVAL ? 0 : error;
}

}  // namespace

void inject_fault(Fault kind, int error, int count, int skip) {
  std::lock_guard<std::mutex> lock(faults_mutex);
  faults[static_cast<int>(kind)] = {error, count, skip};
}

void inject_free_space(std::int64_t bytes) { free_space_limit = bytes; }

std::int64_t free_space(const std::string& fs_folder) {
  std::error_code ec;
  std::filesystem::space_info s =
      std::filesystem::space(fs_folder.empty() ? fs::path(".") : fs::path(fs_folder), ec);
  // An unknown size is reported as unknown even while a test limit is set.
  if (ec) return -1;
  auto available = static_cast<std::int64_t>(s.available);
  std::int64_t limit = free_space_limit;
  return limit >= 0 ? std::min(available, limit) : available;
}

void set_after_write(std::function<void(const std::string& fs_path)> make_durable) {
  after_write = std::move(make_durable);
}

void clear_faults() {
  free_space_limit = -1;
  // The lock covers the array only; the limit above is atomic by itself.
  std::lock_guard<std::mutex> lock(faults_mutex);
  for (auto& f : faults) f = {};
}

std::string to_fs(const std::string& app_path) {
  std::string p = app_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool exists(const std::string& app_path) {
  std::error_code ec;
  return !app_path.empty() && fs::exists(to_fs(app_path), ec);
}

bool is_dir(const std::string& app_path) {
  std::error_code ec;
  return fs::is_directory(to_fs(app_path), ec);
}

bool make_dirs(const std::string& app_path) {
  std::error_code ec;
  fs::create_directories(to_fs(app_path), ec);
  return !ec;
}

bool remove_all(const std::string& app_path) {
  std::error_code ec;
  // A path that does not exist is no error here, so removing nothing counts as success.
  // remove_file differs: it returns false when there was nothing to remove.
  fs::remove_all(to_fs(app_path), ec);
  return !ec;
}

bool remove_file(const std::string& app_path) {
  std::error_code ec;
  return fs::remove(to_fs(app_path), ec);
}

bool rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  return rename(from, to, ec);
}

bool rename(const std::string& from, const std::string& to, std::error_code& ec) {
  if (int injected = take_fault(Fault::rename)) {
    ec = errno_code(injected);
    return false;
  }
  fs::rename(to_fs(from), to_fs(to), ec);
  if (ec) return false;
  // Runs after the rename, so the hook sees the file under its final name. write_atomic renames
  // through this function too, which is how its writes reach the hook.
  made(to_fs(to));
  return true;
}

std::vector<std::string> list(const std::string& app_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets ec, and the result is an empty list, the
  // same as for an empty folder.
  for (auto it = fs::directory_iterator(to_fs(app_folder), ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> list_all(const std::string& app_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(to_fs(app_folder), ec); !ec && it != fs::end(it);
       it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool read_text(const std::string& app_path, std::string& out) {
  std::error_code ec;
  return read_text(app_path, out, ec);
}

bool read_text(const std::string& app_path, std::string& out, std::error_code& ec) {
  ec.clear();
  if (int injected = take_fault(Fault::read)) {
    ec = errno_code(injected);
    return false;
  }
  UniqueFd in(::open(to_fs(app_path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) {
    ec = errno_code(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) {
    ec = errno_code(errno);
    return false;
  }
  // Opening a folder read-only succeeds on POSIX, so it has to be told apart here to give the
  // caller a clear error.
  if (S_ISDIR(st.st_mode)) {
    ec = errno_code(EISDIR);
    return false;
  }
  std::string text;
  // The size is only a hint to avoid regrowing the string; the loop reads until the end of the
  // file, even if it has changed size since.
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = errno_code(errno);
      return false;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  // Assigned only after the whole file is in, so a failed read leaves the caller's string as it
  // was.
  out = std::move(text);
  return true;
}

bool write_atomic(const std::string& app_path, const std::string& data) {
  std::error_code ec;
  return write_atomic(app_path, data, ec);
}

bool write_atomic(const std::string& app_path, const std::string& data, std::error_code& ec) {
  return write_atomic(app_path, std::vector<std::string_view>{data}, ec);
}

bool write_atomic(const std::string& app_path, const std::vector<std::string_view>& parts,
                  std::error_code& ec) {
  ec.clear();
  std::string path = to_fs(app_path);
  std::string tmp = temporary_for(path);
  // O_EXCL makes an existing file of that name an error instead of writing into it.
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.ok()) {
    ec = errno_code(errno);
    return false;
  }
  int error = 0;
  // The content must be on the disk before the rename. Otherwise a power loss could leave the new
  // name pointing at missing data.
  if (write_all(fd.get(), parts, error)) error = sync_file(fd.get());
  // The file is closed whether or not the write succeeded, and an error from closing counts only
  // if there was none before, so the first cause is the one reported.
  if (int closing = fd.close(); error == 0) error = closing;
  if (error != 0) {
    ::unlink(tmp.c_str());
    ec = errno_code(error);
    return false;
  }
  std::error_code rename_ec;
  if (!rename(tmp, path, rename_ec)) {
    ::unlink(tmp.c_str());
    ec = rename_ec;
    return false;
  }
  // By now the new content is in place and the temporary is gone, so there is nothing to undo.
  // False tells the caller that the rename may not outlive a power loss.
  if (int e = sync_folder(path)) {
    ec = errno_code(e);
    return false;
  }
  return true;
}

void remove_stale_temporaries(const std::string& app_path) {
  fs::path path(to_fs(app_path));
  fs::path folder = path.parent_path();
  // The trailing dot keeps files that merely begin alike out: "store.ini." does not match
  // "store.ini2.5-1.tmp".
  std::string prefix = path.filename().string() + ".";
  for (const std::string& name : list_all(folder.empty() ? "." : folder.string())) {
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    // A writer that still runs may be between its write and its rename. A temporary without a
    // writer's number comes from a version of the app that used one fixed name.
    bool owner_runs = false;
    // Keeps the length below from wrapping around. In "store.ini.tmp" the prefix and ".tmp" share
    // a dot, so no number fits between them and the file counts as ownerless.
    if (name.size() > prefix.size() + 4) {
      // The writer's number stands last: "<file>.<pid>-<n>.tmp", also for a temporary of a file
      // named after this one ("<file>.<date>.bak.<pid>-<n>.tmp").
      std::string_view middle(name);
      // For "store.ini.1234-7.tmp" this leaves "1234-7". When no further dot is found, rfind gives
      // npos, and npos + 1 is 0, which keeps the whole text.
      middle = middle.substr(prefix.size(), middle.size() - prefix.size() - 4);
      middle = middle.substr(middle.rfind('.') + 1);
      long pid = 0;
      auto [end, err] = std::from_chars(middle.data(), middle.data() + middle.size(), pid);
      // Signal 0 sends nothing and only checks that the process exists; EPERM means it exists but
      // belongs to another user. This process's own temporaries are therefore kept as well.
      owner_runs = err == std::errc() && end != middle.data() + middle.size() && *end == '-' &&
                   pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }
    if (!owner_runs) {
      std::error_code ec;
      fs::remove(folder / name, ec);
    }
  }
}

}  // namespace files
