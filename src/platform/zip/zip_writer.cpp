// Archives written with libzip: the names are checked first, then every entry is added from its
// file or its bytes and libzip writes the whole archive to a temporary file that it renames over
// the target on success. The result is synced before it is reported written. Not supported yet:
// folders as entries of their own, encryption, and entries larger than memory when given as data.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <set>

#include "../archive.h"
#include "entry_name.h"
#include "staging_folder.h"

namespace archive {

namespace {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

WriteResult failed(const std::string& why) {
  WriteResult r;
  r.error = "The archive could not be written: " + why;
  return r;
}

std::string zip_error_text(zip_t* z) {
  const char* s = zip_error_strerror(zip_get_error(z));
  return s ? s : "unknown error";
}

// A name is written only in the form the extractor reads back unchanged.
bool acceptable_name(const std::string& name) {
  EntryName clean = clean_entry_name(name);
  return clean.problem == EntryName::Problem::none && !clean.is_dir && clean.path == name;
}

bool sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool readable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Adds one entry; the source belongs to the archive once added, and is freed here otherwise.
bool add(zip_t* z, const WriteEntry& e, std::string& error) {
  zip_source_t* src = e.fs_path.empty() ? zip_source_buffer(z, e.data.data(), e.data.size(), 0)
                                        : zip_source_file(z, e.fs_path.c_str(), 0, -1);
  if (!src) {
    error = e.name + ": " + zip_error_text(z);
    return false;
  }
  zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    error = e.name + ": " + zip_error_text(z);
    return false;
  }
  zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                           e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  return true;
}

}  // namespace

WriteResult write(const std::string& zip_path, const std::vector<WriteEntry>& entries) {
  if (entries.empty()) return failed("it would hold nothing");
  std::set<std::string> names;
  for (const WriteEntry& e : entries) {
    if (!acceptable_name(e.name))
      return failed("the name \"" + shown_entry_name(e.name) + "\" is not a plain relative path");
    if (!names.insert(e.name).second) return failed("the name \"" + e.name + "\" is used twice");
    if (!e.fs_path.empty() && !readable(e.fs_path)) return failed("cannot read " + e.fs_path);
  }
  int code = 0;
  Zip z(zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    WriteResult r = failed(zip_error_strerror(&err));
    zip_error_fini(&err);
    return r;
  }
  std::string error;
  for (const WriteEntry& e : entries)
    if (!add(z.get(), e, error)) return failed(error);
  if (zip_close(z.get()) != 0) return failed(zip_error_text(z.get()));
  z.release();  // closed: the handle is gone
  if (!sync_file(zip_path) || !sync_folder(parent_folder(zip_path)))
    return failed("it could not be synced to the disk");
  WriteResult r;
  r.ok = true;
  r.count = entries.size();
  return r;
}

}  // namespace archive
