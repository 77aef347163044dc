// Writing and reading pack archives with libzip.
#include "pack_zip.h"

#include <zip.h>

#include <memory>

namespace {
// Discarding closes an archive without writing its changes, so an early return from write_zip
// drops the work. For a read-only archive it simply closes it.
struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A failed zip_open gives no handle to ask for a message, only a code. The text is copied into a
// string before zip_error_fini releases it.
std::string open_error(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}
}  // namespace

struct ZipReader::Archive {
  ZipHandle handle;
};

// Returns false with a message at the first failure. The sources are only registered in the loop
// and read during zip_close, so the files must stay in place and unchanged until this returns.
bool write_zip(const std::filesystem::path& out, const std::vector<ZipInput>& files,
               std::string& error) {
  int code = 0;
  // ZIP_TRUNCATE ignores the entries of a file already there, so an old pack's images do not carry
  // over.
  ZipHandle z(zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) {
    error = "cannot create \"" + out.string() + "\": " + open_error(code);
    return false;
  }
  for (const auto& f : files) {
    // Offset 0 with length -1 takes the whole file.
    zip_source_t* src = zip_source_file(z.get(), f.source.c_str(), 0, -1);
    if (!src) {
      error = "cannot read \"" + f.source.string() + "\": " + zip_strerror(z.get());
      return false;
    }
    zip_int64_t index = zip_file_add(z.get(), f.name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // The archive takes over the source only when the add succeeds; after a failure it must be
      // freed here.
      zip_source_free(src);
      error = "cannot add \"" + f.name + "\": " + zip_strerror(z.get());
      return false;
    }
    // Entries are stored as they are. JPEG and PNG data is already compressed, so deflating it
    // again would save little.
    if (zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
      error = "cannot store \"" + f.name + "\": " + zip_strerror(z.get());
      return false;
    }
  }
  // zip_close writes the archive; on failure the handle is still ours to discard.
  if (zip_close(z.get()) != 0) {
    error = "cannot write \"" + out.string() + "\": " + zip_strerror(z.get());
    return false;
  }
  // A successful zip_close has freed the handle, so the deleter must not discard it a second time.
  z.release();
  return true;
}

ZipReader::ZipReader() = default;
// Defaulted here and not in the class, because destroying an Archive needs its full definition.
ZipReader::~ZipReader() = default;

// The members are replaced only once everything has been read, so a failed open leaves the reader
// as it was.
bool ZipReader::open(const std::filesystem::path& path, std::string& error) {
  int code = 0;
  ZipHandle z(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!z) {
    error = open_error(code);
    return false;
  }
  zip_int64_t n = zip_get_num_entries(z.get(), 0);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    names.push_back(name ? name : "");
  }
  archive_ = std::make_unique<Archive>(Archive{std::move(z)});
  names_ = std::move(names);
  return true;
}

// Needs an earlier successful open. The output is assigned only on success, so a failed read
// leaves bytes untouched.
bool ZipReader::read(const std::string& name, std::size_t max_bytes, std::string& bytes,
                     std::string& error) const {
  zip_t* z = archive_->handle.get();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    error = zip_strerror(z);
    return false;
  }
  // The stated size is checked before memory is set aside for it. The message counts in millions
  // and rounds down: a limit of 16,777,216 reads as 16 MB.
  if (st.size > max_bytes) {
    error = "the entry is larger than " + std::to_string(max_bytes / 1000000) + " MB";
    return false;
  }
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen(z, name.c_str(), 0));
  if (!f) {
    error = zip_strerror(z);
    return false;
  }
  std::string data(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t got = zip_fread(f.get(), data.data(), data.size());
  // A short read counts as a failure too, and needs its own text because libzip reports no error
  // for it.
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
    error = got < 0 ? zip_file_strerror(f.get()) : "the entry is shorter than its directory says";
    return false;
  }
  bytes = std::move(data);
  return true;
}
