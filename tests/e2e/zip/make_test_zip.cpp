// Writes a ZIP archive with exactly the entry names given, hostile ones included, for the
// end-to-end tests of the download screen:
//
//   make_test_zip OUT.zip NAME=FILE ...   an entry NAME holding FILE's bytes
//   make_test_zip OUT.zip NAME=           an empty entry
//   make_test_zip OUT.zip NAME/           a folder entry
#include <zip.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "make_test_zip: %s\n", message.c_str());
  return 2;
}

struct Discard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: make_test_zip OUT.zip NAME=FILE|NAME=|NAME/ ...");
  int error = 0;
  std::unique_ptr<zip_t, Discard> z(zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!z) return fail(std::string("cannot create ") + argv[1]);
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      if (arg.empty() || arg.back() != '/') return fail("not NAME=FILE or NAME/: " + arg);
      if (zip_dir_add(z.get(), arg.c_str(), ZIP_FL_ENC_UTF_8) < 0)
        return fail("cannot add the folder " + arg + ": " + zip_strerror(z.get()));
      continue;
    }
    std::string name = arg.substr(0, eq), file = arg.substr(eq + 1);
    zip_source_t* src = file.empty() ? zip_source_buffer(z.get(), nullptr, 0, 0)
                                     : zip_source_file(z.get(), file.c_str(), 0, -1);
    if (!src) return fail("cannot read " + file + ": " + zip_strerror(z.get()));
    if (zip_file_add(z.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(src);
      return fail("cannot add " + name + ": " + zip_strerror(z.get()));
    }
  }
  zip_t* done = z.release();
  if (zip_close(done) < 0) {
    std::string why = zip_strerror(done);
    zip_discard(done);
    return fail("cannot write " + std::string(argv[1]) + ": " + why);
  }
  return 0;
}
