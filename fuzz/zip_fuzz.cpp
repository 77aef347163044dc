// The ZIP extractor on archives the fuzzer mutates, unpacked into a temporary folder. What must
// hold, for both ways of unpacking:
// - nothing is written outside the target folder: after the call the temporary folder holds the
//   archive, the target and nothing else (no staging folder left behind, no link anywhere);
// - a refused archive says why and leaves the target exactly as it was, file by file;
// - an accepted one was accepted by the check alone too, with the same entries, and every entry
//   is in the target with its size, while the target's other files are untouched;
// - of an accepted archive's files, the maps are the top-level images in name order, and every
//   file is a map, another top-level file or a file inside a folder.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzz_app.h"
#include "fuzz_check.h"
#include "online/map_pack.h"
#include "platform/archive.h"

namespace fs = std::filesystem;

namespace {

// The temporary folder of this fuzzing run, removed at its end.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "terravo-fuzz-zip-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path root;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Every file and folder below a folder, by relative path: a file's content, "/" for a folder.
using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& folder) {
  Tree t;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    FUZZ_CHECK(!fs::is_symlink(it->symlink_status()));
    std::string rel = fs::relative(p, folder).string();
    t[rel] = it->is_directory() ? "/" : file_bytes(p.string());
  }
  return t;
}

void make_target(const fs::path& target) {
  fs::remove_all(target);
  fs::create_directories(target / "sub");
  std::ofstream(target / "keep.txt") << "kept";
  std::ofstream(target / "sub" / "deep.txt") << "deep";
}

// The temporary folder holds the archive and the named folders, nothing else.
void check_nothing_beside(const fs::path& root, std::initializer_list<std::string> allowed) {
  for (const auto& e : fs::directory_iterator(root)) {
    std::string name = e.path().filename().string();
    bool ok = name == "in.zip";
    for (const std::string& a : allowed) ok = ok || name == a;
    if (!ok) std::fprintf(stderr, "written outside the target: %s\n", name.c_str());
    FUZZ_CHECK(ok);
    FUZZ_CHECK(!fs::is_symlink(e.symlink_status()));
  }
}

void check_entries_in(const fs::path& folder, const archive::Result& r) {
  for (const archive::Entry& e : r.entries) {
    const fs::path p = folder / e.name;
    if (e.is_dir) {
      FUZZ_CHECK(fs::is_directory(p));
    } else {
      FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(p)));
      FUZZ_CHECK(fs::file_size(p) == e.size);
    }
  }
}

void check_maps_of(const archive::Result& r) {
  const ArchiveMaps maps = archive_maps(r.entries);
  std::size_t files = 0;
  for (const archive::Entry& e : r.entries) files += e.is_dir ? 0 : 1;
  FUZZ_CHECK(maps.images.size() + maps.other_files.size() + maps.files_in_folders == files);
  FUZZ_CHECK(std::is_sorted(maps.images.begin(), maps.images.end()));
  for (const std::string& name : maps.images) {
    FUZZ_CHECK(name.find('/') == std::string::npos);
    std::string ext = name.substr(name.rfind('.'));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(ext == ".jpg" || ext == ".jpeg" || ext == ".png");
  }
}

archive::Limits fuzz_limits() {
  archive::Limits l;
  l.max_entries = 500;
  l.max_total_bytes = 32ull << 20;
  l.bomb_min_bytes = 1ull << 20;
  return l;
}

void check_extract(const fs::path& root, const std::string& zip) {
  const fs::path target = root / "target";
  make_target(target);
  const Tree before = tree_of(target);
  const archive::Result checked = archive::check(zip, fuzz_limits());
  const archive::Result r = archive::extract(zip, target.string(), fuzz_limits());
  check_nothing_beside(root, {"target"});
  const Tree after = tree_of(target);
  if (!r.ok) {
    FUZZ_CHECK(!r.error.empty());
    FUZZ_CHECK(after == before);
    return;
  }
  FUZZ_CHECK(checked.ok);
  FUZZ_CHECK(checked.entries.size() == r.entries.size());
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    FUZZ_CHECK(checked.entries[i].name == r.entries[i].name);
    FUZZ_CHECK(checked.entries[i].size == r.entries[i].size);
  }
  FUZZ_CHECK(r.count == r.entries.size());
  check_entries_in(target, r);
  check_maps_of(r);
  // The target's own files are there still, unless an entry of the same name replaced them.
  for (const auto& [name, content] : before) {
    bool replaced = false;
    for (const archive::Entry& e : r.entries)
      replaced = replaced || e.name == name || name.rfind(e.name + "/", 0) == 0;
    if (!replaced) FUZZ_CHECK(after.count(name) && after.at(name) == content);
  }
}

void check_new_folder(const fs::path& root, const std::string& zip) {
  const fs::path fresh = root / "fresh";
  fs::remove_all(fresh);
  const archive::Result r = archive::unpack_to_new_folder(zip, fresh.string(), fuzz_limits());
  check_nothing_beside(root, {"target", "fresh"});
  if (!r.ok) {
    FUZZ_CHECK(!r.error.empty());
    FUZZ_CHECK(!fs::exists(fs::symlink_status(fresh)));
    return;
  }
  check_entries_in(fresh, r);
  (void)tree_of(fresh);
  fs::remove_all(fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = scratch().root;
  const std::string zip = (root / "in.zip").string();
  std::ofstream(zip, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  check_extract(root, zip);
  check_new_folder(root, zip);
  return 0;
}
