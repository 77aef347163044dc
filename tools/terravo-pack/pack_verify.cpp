/*
 * Checks a descriptor and the archive beside it by the app's own rules and gathers what it finds
 * into one report, instead of stopping at the first fault. A checker object parses the descriptor,
 * then opens the archive and sorts its entries; the later checks compare those two results with
 * each other. A check runs only if the tables or archive it needs could be read, so one broken
 * part doesn't set off a string of false reports about the rest. Problems make a pack unsound and
 * set the exit code, while warnings are only printed.
 */
#include "pack_verify.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/pack_archive.h"
#include "core/pack_link.h"
#include "descriptor.h"
#include "pack_zip.h"
#include "password_form.h"
#include "platform/archive.h"
#include "platform/password_hash.h"

namespace fs = std::filesystem;
using Kind = PackProblem::Kind;

namespace {

// No map image comes near this; a larger entry is not read into memory.
constexpr std::size_t max_image_bytes = 512u << 20;

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// Folds only A to Z; other bytes stay as they are, so accented letters that differ in case still
// compare as different.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The archive's file entries, split by where the app would put them.
struct ArchiveFiles {
  std::set<std::string> top;     // plain files at the top level: the only ones that can be maps
  std::set<std::string> nested;  // files inside folders
  std::uint64_t bytes = 0;
  // The archive judged by the app's own rule: its map images and the rows without their file.
  PackArchive judged;
  // Zero-based catalogue rows, copied from `judged` into a set so that check_rows and check_images
  // can look up a row directly.
  std::set<int> rows_without_file;
};

// Good for one run: run() moves the report out at the end. The checks share `d_`, `files_` and
// `zip_`, which are filled in on the way, so their order in run() matters.
class PackChecker {
 public:
  PackChecker(const fs::path& descriptor, int max_texture, ImageDecoding images)
      : descriptor_(descriptor), max_texture_(max_texture), images_(images) {}

  // Reading the descriptor comes before open_archive, which judges the archive against the
  // catalogue, and open_archive comes before the checks that use `files_` or `zip_`. Only an
  // unreadable file or descriptor ends the run early; after any other fault the remaining checks
  // go on.
  VerifyReport run() {
    check_name();
    std::string text;
    if (!read_whole_file(descriptor_, text)) {
      add(Kind::not_a_descriptor, "cannot read " + in_quotes(descriptor_.string()));
      return std::move(report_);
    }
    d_ = read_descriptor(text);
    // Taken over before the `readable` test, so the report also explains why the run ended there.
    // A descriptor can have faults and still be readable enough for the checks below.
    for (auto& f : d_.faults) report_.problems.push_back(f);
    if (!d_.readable) return std::move(report_);
    report_.maps = d_.catalogue.height();
    report_.sections = d_.sections.height();
    bool archive_open = open_archive();
    if (d_.catalogue_read) check_rows(archive_open);
    if (d_.sections_read && d_.catalogue_read) check_sections();
    if (archive_open && d_.catalogue_read) check_unnamed_files();
    check_counts(archive_open);
    check_password();
    if (d_.catalogue_read) check_dnc_button();
    if (archive_open && d_.catalogue_read && images_ == ImageDecoding::full) check_images();
    return std::move(report_);
  }

 private:
  fs::path descriptor_;
  fs::path twin_;
  int max_texture_;
  ImageDecoding images_;
  VerifyReport report_;
  DescriptorRead d_;
  ZipReader zip_;
  ArchiveFiles files_;

  void add(Kind kind, std::string message) {
    report_.problems.push_back({kind, std::move(message)});
  }

  std::string row_name(int r) const {
    return "map " + std::to_string(r + 1) + " (" + in_quotes(d_.catalogue.text(col_title, r)) + ")";
  }

  void check_name() {
    std::string name = descriptor_.filename().string();
    if (!is_descriptor_link(name))
      add(Kind::descriptor_name, "the name " + in_quotes(name) +
                                     " does not end in \".trvo\" (lower case); the app takes a "
                                     "link as a descriptor only when it does");
  }

  // Returns whether the archive's contents can be used by later checks, not whether it is free of
  // problems: an archive without map images is reported and still gives true. On false, `files_`
  // holds no entry names and `zip_` must not be read.
  bool open_archive() {
    twin_ = descriptor_;
    twin_.replace_filename(archive_twin(descriptor_.filename().string()));
    std::error_code ec;
    // With the error code overload a path that can't be examined gives false instead of throwing,
    // so it is reported as a missing archive.
    if (!fs::is_regular_file(twin_, ec)) {
      add(Kind::missing_archive,
          "the archive " + in_quotes(twin_.filename().string()) + " is not beside the descriptor");
      return false;
    }
    files_.bytes = fs::file_size(twin_, ec);
    archive::Result checked = archive::check(twin_.string());
    if (!checked.ok) {
      add(Kind::archive_refused, "the app would refuse to unpack " +
                                     in_quotes(twin_.filename().string()) + ": " + checked.error);
      return false;
    }
    std::string error;
    if (!zip_.open(twin_, error)) {
      add(Kind::archive_refused,
          in_quotes(twin_.filename().string()) + " is not an archive the app can open: " + error);
      return false;
    }
    for (const auto& n : zip_.names()) {
      // Names ending in "/" are folders and are skipped; the empty test must come first because
      // back() needs a character. "a.jpg" goes to `top`, "maps/a.jpg" to `nested`, and "maps/" to
      // neither.
      if (n.empty() || n.back() == '/') continue;
      (n.find('/') == std::string::npos ? files_.top : files_.nested).insert(n);
    }
    // The null pointer keeps a catalogue that could not be read from being matched against the
    // entries.
    files_.judged =
        judge_pack_archive(checked.entries, d_.catalogue_read ? &d_.catalogue : nullptr);
    files_.rows_without_file = {files_.judged.match.rows_without_file.begin(),
                                files_.judged.match.rows_without_file.end()};
    if (!files_.judged.usable())
      add(Kind::no_map_images, in_quotes(twin_.filename().string()) +
                                   " holds no map image (.jpg, .jpeg or .png) at its top level; "
                                   "the app refuses it (\"" +
                                   no_map_images_text + "\") and an update with it is refused");
    return true;
  }

  // Picks the most helpful explanation for a row whose file was not matched; the first that fits
  // wins. An exact name at the top level means the entry exists but isn't accepted as a map image,
  // such as "notes.txt". Next comes a name differing only in ASCII case, then the same name inside
  // a folder, where "maps/a.jpg" is compared by its last part, "a.jpg".
  std::string why_missing(const std::string& file) const {
    std::string where = " is not at the top level of " + in_quotes(twin_.filename().string());
    if (files_.top.count(file)) return where + " as a map image (.jpg, .jpeg or .png)";
    for (const auto& t : files_.top)
      if (lower_ascii(t) == lower_ascii(file))
        return where + "; there is " + in_quotes(t) + " (names must match exactly, case included)";
    for (const auto& n : files_.nested)
      if (n.substr(n.rfind('/') + 1) == file)
        return where + "; it is inside a folder as " + in_quotes(n);
    return where;
  }

  // Each row gets at most one file problem, and the order of the tests decides which. Empty names
  // are caught first and so never count as duplicates of each other. Duplicates come before
  // missing files, so a missing file named by two rows is reported missing once, on the first row.
  void check_rows(bool archive_open) {
    std::map<std::string, int> first_row;
    for (int r = 0; r < d_.catalogue.height(); ++r) {
      std::string file = d_.catalogue.text(col_file, r);
      if (file.empty()) {
        add(Kind::row_without_file, row_name(r) + " names no file (column 8 is empty)");
      } else if (auto [it, fresh] = first_row.emplace(file, r); !fresh) {
        add(Kind::duplicate_file, row_name(r) + " names " + in_quotes(file) + " like map " +
                                      std::to_string(it->second + 1) +
                                      "; the app gives the image to the first of them only");
      } else if (archive_open && files_.rows_without_file.count(r)) {
        add(Kind::file_not_in_archive,
            row_name(r) + ": the file " + in_quotes(file) + why_missing(file));
      }
      check_dnc_cell(r);
    }
  }

  void check_dnc_cell(int r) {
    const Cell& cell = d_.catalogue.get(col_dnc, r);
    // A cell without text, or with empty text, means the map has no list and is no fault. The type
    // test must come first, since std::get throws when the cell holds something else.
    if (!cell_is_text(cell) || std::get<std::string>(cell).empty()) return;
    Table list;
    if (!table_read(std::get<std::string>(cell), list) || list.width() != dnc_width)
      add(Kind::bad_dnc_list, row_name(r) +
                                  ": the Do-Not-Call list (column 6) is not a table of 3 columns "
                                  "(street, entry, date)");
  }

  // Turns each section name into its position in the section table, then walks the rows and
  // expects those positions never to go down. A repeated name keeps its first position.
  void check_sections() {
    std::map<std::string, int> index;
    for (int s = 0; s < d_.sections.height(); ++s) {
      std::string name = d_.sections.text(0, s);
      if (!index.emplace(name, s).second)
        add(Kind::duplicate_section, "the section table names " + in_quotes(name) + " twice");
    }
    std::map<std::string, int> rows_of;
    // The highest position reached so far, -1 before the first known section. It is not lowered by
    // a misplaced row: for sections A, B, C and rows A, B, A, C the positions are 0, 1, 0, 2, so
    // only the second A is reported and C is accepted.
    int current = -1;
    std::string current_name;
    for (int r = 0; r < d_.catalogue.height(); ++r) {
      std::string section = d_.catalogue.text(col_section, r);
      ++rows_of[section];
      auto it = index.find(section);
      if (it == index.end()) {
        add(Kind::section_not_in_table,
            row_name(r) + " is in the section " + in_quotes(section) +
                ", which the section table does not have; its box and those after it would show "
                "the wrong maps");
        // An unknown section has no position to compare, so the row leaves `current` untouched for
        // the rows after it.
        continue;
      }
      if (it->second < current)
        add(Kind::rows_not_grouped,
            row_name(r) + " of section " + in_quotes(section) + " comes after maps of section " +
                in_quotes(current_name) +
                "; rows must be grouped by section in the section table's order, or the boxes "
                "open the wrong maps");
      if (it->second > current) {
        current = it->second;
        current_name = section;
      }
    }
    for (int s = 0; s < d_.sections.height(); ++s) {
      std::string name = d_.sections.text(0, s);
      if (!rows_of.count(name))
        add(Kind::empty_section, "the section " + in_quotes(name) + " has no maps");
    }
  }

  // Names are compared exactly, so a file whose case differs from its row is reported here as
  // unnamed and in check_rows as missing. Files in folders are reported whether or not a row names
  // them.
  void check_unnamed_files() {
    std::set<std::string> named;
    for (int r = 0; r < d_.catalogue.height(); ++r) named.insert(d_.catalogue.text(col_file, r));
    for (const auto& t : files_.top)
      if (!named.count(t))
        add(Kind::unnamed_file, "the archive holds " + in_quotes(t) +
                                    ", which no map names; it is downloaded but never shown");
    for (const auto& n : files_.nested)
      add(Kind::file_in_folder, "the archive holds " + in_quotes(n) +
                                    " inside a folder; the app unpacks it but never shows it");
  }

  void check_counts(bool archive_open) {
    auto maps = d_.keys.find(key::maps);
    // A count below 1 is not compared with the catalogue here.
    if (d_.catalogue_read && maps != d_.keys.end() && cell_is_number(maps->second) &&
        std::get<double>(maps->second) >= 1 &&
        std::get<double>(maps->second) != d_.catalogue.height())
      add(Kind::maps_count, "\"maps\" says " + number_text(std::get<double>(maps->second)) +
                                " but the catalogue has " + std::to_string(d_.catalogue.height()) +
                                " maps");
    auto size = d_.keys.find(key::zip_size);
    if (!archive_open || size == d_.keys.end() || !cell_is_number(size->second)) return;
    double units = std::get<double>(size->second);
    // Divided as a double to keep the fraction, so rounding either way passes. For 2,345,678 bytes
    // the actual size is 2345.678: 2345 and 2346 are both less than 1 away, while 2347 is 1.322
    // away and is reported. The values 0 and 1 are exempt from the comparison.
    double actual = static_cast<double>(files_.bytes) / 1000;
    if (units != 0 && units != 1 && std::fabs(units - actual) >= 1)
      add(Kind::zip_size, "\"zipFileSize\" says " + number_text(units) + " kB but " +
                              in_quotes(twin_.filename().string()) + " is " +
                              number_text(zip_size_units(files_.bytes)) +
                              " kB; the download percentage would be wrong");
  }

  // A missing, non-text or empty password is left alone. Text in the form of a hash must also
  // parse, and failing that is a problem because nobody could open the pack; any other text is
  // taken as a plain password, which works and so earns only a warning.
  void check_password() {
    auto it = d_.keys.find(key::password);
    if (it == d_.keys.end() || !cell_is_text(it->second)) return;
    const std::string& value = std::get<std::string>(it->second);
    if (value.empty()) return;
    if (password::is_hash(value)) {
      if (!password_hash_parses(value))
        add(Kind::bad_password_hash,
            "the password hash is malformed; no password would open the pack");
      return;
    }
    report_.warnings.push_back(
        "the password is stored as plain text in a file anyone with the link can read; build the "
        "pack with --password or --password-file to store a hash instead");
  }

  // Decodes each matched image once, under the first matched row that names it. Needs the archive
  // open and the catalogue matched, which run() makes sure of.
  void check_images() {
    std::set<std::string> done;
    for (int r = 0; r < d_.catalogue.height(); ++r) {
      std::string file = d_.catalogue.text(col_file, r);
      if (files_.rows_without_file.count(r) || !done.insert(file).second) continue;
      // Declared inside the loop so that one image's data is released before the next is read.
      std::string bytes, error;
      if (!zip_.read(file, max_image_bytes, bytes, error)) {
        add(Kind::image_not_decoded,
            row_name(r) + ": cannot read " + in_quotes(file) + ": " + error);
        continue;
      }
      ImageCheck c = check_image(bytes, max_texture_);
      if (c.status == ImageCheck::Status::sound) continue;
      // An image that decodes but exceeds the texture limit has its own kind; every other failure
      // counts as not decoded.
      add(c.status == ImageCheck::Status::too_large ? Kind::image_too_large
                                                    : Kind::image_not_decoded,
          row_name(r) + ", " + in_quotes(file) + ": " + c.describe(max_texture_));
    }
  }

  // Any text in the column counts as a list, even one check_dnc_cell has reported. A descriptor
  // without the button key gives no warning.
  void check_dnc_button() {
    bool any_dnc = false;
    for (int r = 0; r < d_.catalogue.height(); ++r)
      any_dnc = any_dnc || !d_.catalogue.text(col_dnc, r).empty();
    auto button = d_.keys.find(key::dnc_button);
    if (any_dnc && button != d_.keys.end() && cell_number(button->second) == 0)
      report_.warnings.push_back(
          "maps have Do-Not-Call lists but \"displayDNCbutton\" is 0, so the app never shows them");
  }
};

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new kind that lacks a name here. The final return covers values outside the enumeration.
const char* problem_kind_name(Kind kind) {
  switch (kind) {
    case Kind::descriptor_name: return "descriptor_name";
    case Kind::not_a_descriptor: return "not_a_descriptor";
    case Kind::missing_key: return "missing_key";
    case Kind::bad_key: return "bad_key";
    case Kind::bad_table: return "bad_table";
    case Kind::maps_count: return "maps_count";
    case Kind::zip_size: return "zip_size";
    case Kind::bad_password_hash: return "bad_password_hash";
    case Kind::missing_archive: return "missing_archive";
    case Kind::archive_refused: return "archive_refused";
    case Kind::no_map_images: return "no_map_images";
    case Kind::row_without_file: return "row_without_file";
    case Kind::file_not_in_archive: return "file_not_in_archive";
    case Kind::duplicate_file: return "duplicate_file";
    case Kind::unnamed_file: return "unnamed_file";
    case Kind::file_in_folder: return "file_in_folder";
    case Kind::section_not_in_table: return "section_not_in_table";
    case Kind::duplicate_section: return "duplicate_section";
    case Kind::rows_not_grouped: return "rows_not_grouped";
    case Kind::empty_section: return "empty_section";
    case Kind::bad_dnc_list: return "bad_dnc_list";
    case Kind::image_not_decoded: return "image_not_decoded";
    case Kind::image_too_large: return "image_too_large";
  }
  return "unknown";
}

bool VerifyReport::has(PackProblem::Kind kind) const {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const PackProblem& p) { return p.kind == kind; });
}

// Builds a new checker for each call, since a checker's report is gone once run() has returned it.
VerifyReport verify_pack(const fs::path& descriptor, int max_texture, ImageDecoding images) {
  return PackChecker(descriptor, max_texture, images).run();
}

// Only appends an "s", so `thing` must be a noun with a regular plural; zero takes the plural, as
// in "0 maps".
std::string count_of(std::size_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Starts each line with the descriptor's path, so the output of several packs can be told apart.
// The verdict comes last and depends on problems alone: a pack with only warnings still ends as
// sound.
void print_report(const fs::path& descriptor, const VerifyReport& report, std::ostream& out) {
  std::string name = descriptor.string();
  for (const auto& p : report.problems) out << name << ": problem: " << p.message << "\n";
  for (const auto& w : report.warnings) out << name << ": warning: " << w << "\n";
  if (report.sound())
    out << name << ": sound: " << count_of(report.maps, "map") << " in "
        << count_of(report.sections, "section") << "\n";
  else
    out << name << ": " << count_of(report.problems.size(), "problem")
        << "; users would meet each of them in the app\n";
}

// Leaves the image argument at its default, so the images are fully decoded here.
int run_verify(const VerifyOptions& options, std::ostream& out) {
  VerifyReport report = verify_pack(options.descriptor, options.max_texture);
  print_report(options.descriptor, report, out);
  return report.sound() ? 0 : 1;
}
