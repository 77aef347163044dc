/*
 * Turns a folder of images, with an optional catalogue and Do-Not-Call list, into an archive and
 * its descriptor. run_build sets the order: list the folder, get the password, make the plan,
 * check the images, print notes, hash the password, write the pair and verify it. Faults in the
 * plan or the images are gathered in one list and printed before anything is written. The image
 * check, the archive and the descriptor are made from the same PackPlan, so they agree on the
 * maps.
 */
#include "pack_build.h"

#include <algorithm>
#include <fstream>

#include "csv_reader.h"
#include "descriptor.h"
#include "pack_sources.h"
#include "pack_verify.h"
#include "pack_zip.h"
#include "platform/password_hash.h"

namespace fs = std::filesystem;

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// Returns true and leaves the password empty when neither option was given; run_build takes an
// empty password to mean a pack without one.
bool read_password(const BuildOptions& o, std::string& password, std::string& error) {
  if (o.password) {
    password = *o.password;
    return true;
  }
  if (!o.password_file) return true;
  std::string text;
  if (!read_whole_file(*o.password_file, text)) {
    error = "cannot read the password file " + in_quotes(o.password_file->string());
    return false;
  }
  // Cuts at the first CR or LF, so "our words\r\n" gives "our words". Without a line end
  // find_first_of returns npos and substr takes the whole text. Spaces are kept as part of the
  // password.
  password = text.substr(0, text.find_first_of("\r\n"));
  if (password.empty()) {
    error = "the first line of " + in_quotes(o.password_file->string()) + " is empty";
    return false;
  }
  return true;
}

bool make_plan(const BuildOptions& o, const SourceFolder& folder, PackPlan& plan,
               std::vector<std::string>& errors) {
  if (o.catalogue) {
    std::string text;
    if (!read_whole_file(*o.catalogue, text)) {
      errors.push_back("cannot read the catalogue " + in_quotes(o.catalogue->string()));
      return false;
    }
    if (!plan_from_catalogue(o.catalogue->filename().string(), text, folder, plan, errors))
      return false;
  } else {
    plan = plan_from_folder(folder);
    if (plan.maps.empty()) {
      errors.push_back("no .jpg, .jpeg or .png images at the top of " +
                       in_quotes(o.source.string()));
      return false;
    }
  }
  // The lists come last because add_dnc_lists looks up its rows among the files of a finished
  // plan.
  if (!o.dnc) return true;
  std::string text;
  if (!read_whole_file(*o.dnc, text)) {
    errors.push_back("cannot read the Do-Not-Call list " + in_quotes(o.dnc->string()));
    return false;
  }
  return add_dnc_lists(o.dnc->filename().string(), text, plan, errors);
}

void check_images(const BuildOptions& o, const PackPlan& plan, std::vector<std::string>& errors) {
  for (const auto& m : plan.maps) {
    fs::path path = o.source / m.file;
    if (!is_utf8(m.file)) {
      errors.push_back(in_quotes(path.string()) +
                       ": the file name is not UTF-8 text; rename the file so that the app can "
                       "match it");
      continue;
    }
    std::string bytes;
    if (!read_whole_file(path, bytes)) {
      errors.push_back(in_quotes(path.string()) + ": cannot read the file");
      continue;
    }
    ImageCheck c = check_image(bytes, o.max_texture);
    if (c.status != ImageCheck::Status::sound)
      errors.push_back(in_quotes(path.string()) + ": " + c.describe(o.max_texture));
  }
}

void warn_about_leftovers(const BuildOptions& o, const SourceFolder& folder, const PackPlan& plan,
                          std::ostream& err) {
  for (const auto& image : folder.images) {
    // A plan made from the folder uses each listed image, so this note can appear only with a
    // catalogue.
    bool used = std::any_of(plan.maps.begin(), plan.maps.end(),
                            [&](const PackMap& m) { return m.file == image; });
    if (!used)
      err << "note: " << in_quotes(image)
          << " has no row in the catalogue; it is left out of the pack\n";
  }
  for (const auto& other : folder.left_out)
    err << "note: " << in_quotes(other) << " is not a .jpg, .jpeg or .png image; it is left out\n";
  bool any_dnc = std::any_of(plan.maps.begin(), plan.maps.end(),
                             [](const PackMap& m) { return !m.dnc.empty(); });
  if (any_dnc && !o.dnc_button)
    err << "note: the Do-Not-Call lists are kept, but the app shows them only in a pack built "
           "with --dnc-button\n";
  std::string name = o.out.filename().string();
  bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  if (!plain)
    err << "note: the pack name " << in_quotes(name)
        << " has characters other than letters, digits, \"-\" and \"_\"; a link holding them "
           "may not work when typed or checked\n";
}

bool write_text_file(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  // Text still in the buffer is written by close, and a full disk may show up only then, so the
  // stream is tested after it.
  f.close();
  return static_cast<bool>(f);
}

// OUT/.NAME.zip.part for OUT/NAME and ".zip": hidden until it is renamed into place.
fs::path hidden_part(const fs::path& out_base, const char* extension) {
  std::string name = ".";
  name.append(out_base.filename().string()).append(extension).append(".part");
  // For site/packs/north and ".zip" this gives site/packs/.north.zip.part. Staying in the folder
  // of the final name keeps the later rename within one folder.
  return out_base.parent_path() / name;
}

// Both files are written under temporary names first and renamed into place together, so that a
// failed build never leaves a descriptor beside an archive it does not describe.
class OutputPair {
 public:
  // The extensions are appended as text; replace_extension would turn the name north.v2 into
  // north.zip.
  explicit OutputPair(const fs::path& out_base)
      : zip_(out_base.string() + ".zip"),
        trvo_(out_base.string() + ".trvo"),
        zip_part_(hidden_part(out_base, ".zip")),
        trvo_part_(hidden_part(out_base, ".trvo")) {}
  OutputPair(const OutputPair&) = delete;
  OutputPair& operator=(const OutputPair&) = delete;
  // After a successful commit the temporary names are gone and remove finds nothing to do; after
  // an early return it clears what was written. The error_code overloads keep a failed removal
  // from throwing out of the destructor.
  ~OutputPair() {
    std::error_code ec;
    fs::remove(zip_part_, ec);
    fs::remove(trvo_part_, ec);
  }

  const fs::path& zip() const { return zip_; }
  const fs::path& trvo() const { return trvo_; }
  const fs::path& zip_part() const { return zip_part_; }
  const fs::path& trvo_part() const { return trvo_part_; }

  bool commit(std::string& error) {
    std::error_code ec;
    fs::rename(zip_part_, zip_, ec);
    if (!ec) fs::rename(trvo_part_, trvo_, ec);
    if (ec) error = ec.message();
    return !ec;
  }

 private:
  fs::path zip_, trvo_, zip_part_, trvo_part_;
};

bool write_pack(const BuildOptions& o, const PackPlan& plan, const std::string& password_field,
                std::ostream& err) {
  fs::path dir = o.out.parent_path();
  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (ec) {
    err << "error: cannot create the folder " << in_quotes(dir.string()) << ": " << ec.message()
        << "\n";
    return false;
  }
  // Built before the first write, so that the returns below clear the temporary files through its
  // destructor.
  OutputPair pair(o.out);
  std::vector<ZipInput> inputs;
  for (const auto& m : plan.maps) inputs.push_back({m.file, o.source / m.file});
  std::string error;
  if (!write_zip(pair.zip_part(), inputs, error)) {
    err << "error: " << error << "\n";
    return false;
  }
  DescriptorSettings settings;
  settings.version = o.version;
  settings.password_field = password_field;
  settings.require_pin = o.require_pin;
  settings.dnc_button = o.dnc_button;
  // The size is that of the finished temporary archive, so write_zip has to run first. If
  // file_size fails, ec stops the condition below before a descriptor is made from the bad value.
  settings.archive_bytes = fs::file_size(pair.zip_part(), ec);
  // The steps run left to right and stop at the first failure. Only commit fills error here, so
  // after the other failures the message ends with the file names.
  if (ec || !write_text_file(pair.trvo_part(), map_write(make_descriptor(plan, settings))) ||
      !pair.commit(error)) {
    err << "error: cannot write " << in_quotes(pair.trvo().string()) << " and "
        << in_quotes(pair.zip().string()) << (error.empty() ? "" : ": " + error) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_build(const BuildOptions& o, std::ostream& out, std::ostream& err) {
  SourceFolder folder;
  std::string error, password;
  if (!list_source_folder(o.source, folder, error) || !read_password(o, password, error)) {
    err << "error: " << error << "\n";
    return 1;
  }
  std::vector<std::string> errors;
  PackPlan plan;
  // When make_plan returns false it has added a message to errors, so the test below ends the
  // build whichever of the two found a fault.
  if (make_plan(o, folder, plan, errors)) check_images(o, plan, errors);
  if (!errors.empty()) {
    for (const auto& e : errors) err << "error: " << e << "\n";
    err << "nothing was written\n";
    return 1;
  }
  warn_about_leftovers(o, folder, plan, err);
  std::string password_field;
  // An empty hash for a non-empty password counts as a failure. An empty password skips the
  // hashing and leaves password_field empty.
  if (!password.empty() && (password_field = password::hash(password)).empty()) {
    err << "error: the password could not be hashed\n";
    return 1;
  }
  if (!write_pack(o, plan, password_field, err)) return 1;

  fs::path trvo = o.out.string() + ".trvo";
  // check_images has already passed these images through check_image, so their decoding is skipped
  // and the check is about the written pair.
  VerifyReport report = verify_pack(trvo, o.max_texture, ImageDecoding::skip);
  if (!report.sound()) {
    print_report(trvo, report, err);
    return 1;
  }
  std::error_code ec;
  auto zip_bytes = fs::file_size(o.out.string() + ".zip", ec);
  out << "wrote " << trvo.string() << ": " << count_of(plan.maps.size(), "map") << " in "
      << count_of(plan.sections.size(), "section") << ", version " << o.version << ", password "
      << (password.empty() ? "not set" : "set") << "\n"
      << "wrote " << o.out.string() << ".zip: " << number_text(zip_size_units(zip_bytes)) << " kB\n"
      << "Put both files in one folder of a web server and give the app the link to "
      << o.out.filename().string() << ".trvo.\n";
  return 0;
}
