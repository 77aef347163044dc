/*
 * Reads the source folder and the CSV files and builds the PackPlan from them. list_source_folder
 * supplies sorted names, plan_from_folder or plan_from_catalogue makes the maps, and add_dnc_lists
 * then attaches address rows to them. Both CSV readers go through read_rows and report by way of
 * CsvMessages into a shared error list. They compare its length before and after to learn whether
 * they failed, and change the caller's plan only if nothing was added.
 */
#include "pack_sources.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "csv_reader.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> catalogue_csv_columns = {"file", "title", "label", "section",
                                                        "search text"};
const std::vector<std::string> dnc_csv_columns = {"file", "street", "entry", "date"};
// The enumerators are indexes into a row's fields and must stay in the order of the column lists
// above.
enum CatalogueColumn { cat_file, cat_title, cat_label, cat_section, cat_search };
enum DncColumn { dnc_file, dnc_street, dnc_entry, dnc_date };

// Changes A to Z alone and leaves other bytes as they are, so UTF-8 names stay intact and the
// locale plays no part.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trim_spaces(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  // Text of nothing but spaces and tabs has no first position and gives "". For "  title " b is 2
  // and e is 6, so five characters are kept.
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool has_image_extension(const std::string& name) {
  // Lowering the extension lets "MAP.JPG" count as an image; the name itself keeps its case.
  std::string ext = lower_ascii(fs::path(name).extension().string());
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

// The app draws a "#" in a title, label, heading or Do-Not-Call text as a line break; a line
// break typed in a spreadsheet cell becomes one.
std::string drawn_text(const std::string& cell) {
  std::string out = cell;
  std::replace(out.begin(), out.end(), '\n', '#');
  return out;
}

// Unlike drawn_text, a line break becomes a space here, so that the words on both sides stay apart
// without a "#" between them.
std::string search_text(const std::string& cell) {
  std::string out = cell;
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// Messages of the form: maps.csv line 7, column 3 (label): the text.
class CsvMessages {
 public:
  CsvMessages(const std::string& csv_name, const std::vector<std::string>& columns,
              std::vector<std::string>& errors)
      : name_(csv_name), columns_(columns), errors_(errors) {}

  // Columns count from 1, and 0 means that the message concerns the whole line. A column beyond
  // the known ones gets its number without a name.
  void at(int line, int column, const std::string& message) {
    std::string where = name_ + " line " + std::to_string(line);
    if (column > 0) {
      where += ", column " + std::to_string(column);
      if (column <= static_cast<int>(columns_.size()))
        where += " (" + columns_[static_cast<std::size_t>(column) - 1] + ")";
    }
    errors_.push_back(where + ": " + message);
  }
  // Takes an index from 0, as the enums give it, and reports the line of that field, which can lie
  // below the record's first line when an earlier quoted cell holds a line break.
  void field(const CsvRecord& r, int column, const std::string& message) {
    at(r.fields[static_cast<std::size_t>(column)].line, column + 1, message);
  }
  void whole(const std::string& message) { errors_.push_back(name_ + ": " + message); }

 private:
  // These are references, so the name, the columns and the error list must outlive this object.
  const std::string& name_;
  const std::vector<std::string>& columns_;
  std::vector<std::string>& errors_;
};

std::string column_list(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) out += (out.empty() ? "" : ", ") + c;
  return out;
}

// A header line with a ";" and no "," is a spreadsheet saved with semicolons, whatever its cells
// hold: said before the cells are read, since a quoted cell among semicolons does not parse.
bool separated_by_semicolons(const std::string& csv_text) {
  // Skips a UTF-8 byte order mark, so the header view starts at its first real character.
  std::size_t start = csv_text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::size_t end = csv_text.find_first_of("\r\n", start);
  std::string_view header(csv_text.data() + start,
                          (end == std::string::npos ? csv_text.size() : end) - start);
  // "file;title;label" is caught here, while a header holding both signs goes on to the parser and
  // the header check.
  return header.find(';') != std::string_view::npos && header.find(',') == std::string_view::npos;
}

// Parses the text and checks the header and the width of every row; returns the data rows, blank
// rows left out.
bool read_rows(const std::string& csv_text, const std::vector<std::string>& columns,
               CsvMessages& say, std::vector<CsvRecord>& rows) {
  if (separated_by_semicolons(csv_text)) {
    say.at(1, 0, "the fields are separated by \";\"; save the spreadsheet as CSV with commas");
    return false;
  }
  std::vector<CsvRecord> records;
  CsvFault fault;
  if (!csv_parse(csv_text, records, fault)) {
    say.at(fault.line, fault.column, fault.message);
    return false;
  }
  if (records.empty()) {
    say.whole("the file is empty; the first line must be the header: " + column_list(columns));
    return false;
  }
  const CsvRecord& header = records.front();
  bool ok = true;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // A header that is too short counts as having empty cells, so each missing column is named in
    // its own message.
    std::string found = c < header.fields.size() ? header.fields[c].text : "";
    // Case and outer blanks do not matter: " Title " passes for "title".
    if (lower_ascii(trim_spaces(found)) != columns[c]) {
      say.at(header.line, static_cast<int>(c) + 1,
             "the header says \"" + found + "\" where \"" + columns[c] +
                 "\" belongs; the first line must be the header: " + column_list(columns));
      ok = false;
    }
  }
  if (header.fields.size() > columns.size()) {
    say.at(header.line, static_cast<int>(columns.size()) + 1,
           "the header has " + std::to_string(header.fields.size()) + " columns; " +
               std::to_string(columns.size()) + " belong here: " + column_list(columns));
    ok = false;
  }
  // The rows are still checked after a bad header, so one run reports both kinds of fault. rows
  // can therefore hold data even when the result is false; each false return has added a message.
  for (std::size_t i = 1; i < records.size(); ++i) {
    CsvRecord& r = records[i];
    if (r.blank()) continue;
    // Rows that pass have exactly as many fields as there are columns, which the callers rely on
    // when they index fields by enum without a check.
    if (r.fields.size() != columns.size()) {
      say.at(r.line, 0,
             "the row has " + std::to_string(r.fields.size()) + " columns; " +
                 std::to_string(columns.size()) + " belong here: " + column_list(columns));
      ok = false;
      continue;
    }
    rows.push_back(std::move(r));
  }
  return ok;
}

// Says why a name from a spreadsheet is not one of the folder's images.
std::string why_not_an_image(const std::string& name, const SourceFolder& folder) {
  // The tests go from the most telling reason to the general one. The comparison without case
  // comes after an exact search has failed, so a match there means that the names differ in case
  // alone: "North.jpg" against "north.jpg".
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "\"" + name +
           "\" is a path; give the file name alone (maps sit at the top level of "
           "the archive)";
  if (std::find(folder.left_out.begin(), folder.left_out.end(), name) != folder.left_out.end())
    return "\"" + name + "\" is not a .jpg, .jpeg or .png file";
  for (const auto& image : folder.images)
    if (lower_ascii(image) == lower_ascii(name))
      return "no image \"" + name + "\" in the folder, but there is \"" + image +
             "\" (names must match exactly, case included)";
  return "no image \"" + name + "\" in the folder";
}

// Stable grouping: sections in the order of their first row, rows in catalogue order within.
void group_by_section(PackPlan& plan) {
  std::map<std::string, std::size_t> order;
  plan.sections.clear();
  for (const auto& m : plan.maps)
    if (order.emplace(m.section, plan.sections.size()).second) plan.sections.push_back(m.section);
  std::stable_sort(plan.maps.begin(), plan.maps.end(), [&](const PackMap& a, const PackMap& b) {
    return order[a.section] < order[b.section];
  });
}

// An empty label becomes the map's number within its section, as the boxes count.
void number_empty_labels(PackPlan& plan) {
  std::map<std::string, int> position;
  for (auto& m : plan.maps) {
    // Labelled maps are counted too: the labels "", "7", "" in one section become "1", "7", "3".
    int n = ++position[m.section];
    if (cell_text(m.label).empty()) m.label = std::to_string(n);
  }
}

}  // namespace

bool read_whole_file(const fs::path& path, std::string& out) {
  // Binary mode keeps the bytes as they are, which images need and which leaves CR LF pairs for
  // the callers to handle.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file inserts nothing and sets the failbit of s, so in is tested instead and the empty
  // file reads as "". out is changed only on success.
  if (in.bad()) return false;
  out = std::move(s).str();
  return true;
}

bool list_source_folder(const fs::path& folder, SourceFolder& out, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "\"" + folder.string() + "\" is not a folder";
    return false;
  }
  SourceFolder listed;
  // The error_code forms end the loop instead of throwing, and the test after it tells a failed
  // listing from a finished one.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Names starting with a dot are passed over without a note, and so are folders below; other
    // files that are not images go to left_out.
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    (has_image_extension(name) ? listed.images : listed.left_out).push_back(name);
  }
  if (ec) {
    error = "cannot list \"" + folder.string() + "\": " + ec.message();
    return false;
  }
  // Directory order is not defined. plan_from_catalogue needs this order for its binary search,
  // and plan_from_folder numbers the maps by it.
  std::sort(listed.images.begin(), listed.images.end());
  std::sort(listed.left_out.begin(), listed.left_out.end());
  out = std::move(listed);
  return true;
}

PackPlan plan_from_folder(const SourceFolder& folder) {
  PackPlan plan;
  for (std::size_t i = 0; i < folder.images.size(); ++i) {
    PackMap m;
    m.file = folder.images[i];
    m.title = folder.images[i];
    // Numbers follow the byte order of the names, so "map10.png" gets 1 and "map2.png" gets 2.
    m.label = static_cast<double>(i + 1);
    m.section = "Maps";
    plan.maps.push_back(std::move(m));
  }
  if (!plan.maps.empty()) plan.sections = {"Maps"};
  return plan;
}

bool plan_from_catalogue(const std::string& csv_name, const std::string& csv_text,
                         const SourceFolder& folder, PackPlan& plan,
                         std::vector<std::string>& errors) {
  // The caller's list may already hold messages, so the difference in length is tested and not
  // whether it is empty.
  std::size_t errors_before = errors.size();
  CsvMessages say(csv_name, catalogue_csv_columns, errors);
  std::vector<CsvRecord> rows;
  // The result is not needed: a failure has added to errors, and the rows that were read are still
  // checked.
  read_rows(csv_text, catalogue_csv_columns, say, rows);
  PackPlan read;
  std::map<std::string, int> first_line;
  for (const auto& r : rows) {
    const std::string& file = r.fields[cat_file].text;
    if (file.empty()) {
      say.field(r, cat_file, "the file name is empty");
    } else if (!std::binary_search(folder.images.begin(), folder.images.end(), file)) {
      say.field(r, cat_file, why_not_an_image(file, folder));
    } else if (auto [it, fresh] = first_line.emplace(file, r.line); !fresh) {
      say.field(r, cat_file,
                "\"" + file + "\" is already the map of line " + std::to_string(it->second) +
                    "; each image can be one map only");
    }
    if (r.fields[cat_title].text.empty()) say.field(r, cat_title, "the title is empty");
    if (r.fields[cat_section].text.empty()) say.field(r, cat_section, "the section is empty");
    // Added even when the row has faults, since the whole plan is dropped if errors has grown. It
    // also keeps the "no maps" message for files without data rows.
    PackMap m;
    m.file = file;
    m.title = drawn_text(r.fields[cat_title].text);
    m.label = drawn_text(r.fields[cat_label].text);
    m.section = drawn_text(r.fields[cat_section].text);
    m.search_text = search_text(r.fields[cat_search].text);
    m.line = r.line;
    read.maps.push_back(std::move(m));
  }
  if (errors.size() == errors_before && read.maps.empty())
    say.whole("no maps: the file has a header but no rows");
  if (errors.size() != errors_before) return false;
  group_by_section(read);
  // Runs after the grouping, which keeps the rows of a section in catalogue order, so the numbers
  // follow the order of the maps in the pack.
  number_empty_labels(read);
  plan = std::move(read);
  return true;
}

bool add_dnc_lists(const std::string& csv_name, const std::string& csv_text, PackPlan& plan,
                   std::vector<std::string>& errors) {
  std::size_t errors_before = errors.size();
  CsvMessages say(csv_name, dnc_csv_columns, errors);
  std::vector<CsvRecord> rows;
  read_rows(csv_text, dnc_csv_columns, say, rows);
  std::map<std::string, std::size_t> map_of_file;
  // The indexes hold only while plan.maps keeps its order and length, so the plan must already be
  // grouped.
  for (std::size_t i = 0; i < plan.maps.size(); ++i) map_of_file.emplace(plan.maps[i].file, i);
  // Entries wait here until the whole file has been checked, so a fault in the last row leaves the
  // plan without half a list.
  std::vector<std::pair<std::size_t, DncEntry>> entries;
  for (const auto& r : rows) {
    const std::string& file = r.fields[dnc_file].text;
    auto it = map_of_file.find(file);
    if (file.empty()) {
      say.field(r, dnc_file, "the file name is empty");
      continue;
    }
    if (it == map_of_file.end()) {
      say.field(r, dnc_file, "no map of the pack has the file \"" + file + "\"");
      continue;
    }
    DncEntry e{drawn_text(r.fields[dnc_street].text), drawn_text(r.fields[dnc_entry].text),
               drawn_text(r.fields[dnc_date].text)};
    if (e.street.empty() && e.entry.empty() && e.date.empty()) {
      say.at(r.line, 0, "the row has no street, entry or date");
      continue;
    }
    entries.emplace_back(it->second, std::move(e));
  }
  if (errors.size() != errors_before) return false;
  // Entries are added in file order, so each map keeps its rows in the order of the CSV. A file
  // with a header and no rows adds nothing and succeeds.
  for (auto& [map, entry] : entries) plan.maps[map].dnc.push_back(std::move(entry));
  return true;
}

std::string dnc_cell_text(const std::vector<DncEntry>& dnc) {
  // No entries gives an empty cell and not a table without rows.
  if (dnc.empty()) return "";
  // Three columns, one row per entry; set takes the column first and then the row.
  Table t(3, static_cast<int>(dnc.size()));
  for (int r = 0; r < t.height(); ++r) {
    const DncEntry& e = dnc[static_cast<std::size_t>(r)];
    t.set(0, r, e.street);
    t.set(1, r, e.entry);
    t.set(2, r, e.date);
  }
  return table_write(t);
}
