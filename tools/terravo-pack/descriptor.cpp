/*
 * Turns a pack plan and its settings into the descriptor's key-value map, and turns descriptor
 * text back into keys, tables and a list of faults. On the way out, the catalogue and section
 * tables are built from the plan and stored as serialised text beside the plain numbers and the
 * password text. On the way in, the map is parsed first, then each expected key is checked for
 * presence and kind, then single values, and last the two nested tables. Reading collects faults
 * rather than stopping at the first, except when the text is no map at all.
 */
#include "descriptor.h"

#include <cmath>

// read_descriptor walks this list, so a key added to make_descriptor is checked on reading only if
// it is listed here too. The order here is the order in which missing or mistyped keys are
// reported.
const std::vector<DescriptorKey> descriptor_keys = {
    {key::mandatory_pin, true}, {key::password, false},  {key::maps, true},
    {key::zip_size, true},      {key::catalogue, false}, {key::sections, false},
    {key::version, true},       {key::dnc_button, true},
};

Table catalogue_table(const PackPlan& plan) {
  Table t(catalogue_width, static_cast<int>(plan.maps.size()));
  for (int r = 0; r < t.height(); ++r) {
    const PackMap& m = plan.maps[static_cast<std::size_t>(r)];
    // These columns get explicit empty text, so that every cell of the row is set here.
    for (int c : {col_image_path, col_drawing, col_notes, col_last_opened})
      t.set(c, r, std::string());
    t.set(col_search_text, r, m.search_text);
    t.set(col_label, r, m.label);
    t.set(col_dnc, r, dnc_cell_text(m.dnc));
    t.set(col_title, r, m.title);
    t.set(col_file, r, m.file);
    t.set(col_section, r, m.section);
    t.set(col_search_flag, r, 1.0);
  }
  return t;
}

// One row per section in plan order: its name and how many maps carry exactly that name. A section
// without maps keeps its row with 0; a map whose section is not in the plan's list is counted in
// no row.
Table section_table(const PackPlan& plan) {
  Table t(section_width, static_cast<int>(plan.sections.size()));
  for (int r = 0; r < t.height(); ++r) {
    const std::string& name = plan.sections[static_cast<std::size_t>(r)];
    int count = 0;
    for (const auto& m : plan.maps) count += m.section == name;
    t.set(0, r, name);
    t.set(1, r, static_cast<double>(count));
  }
  return t;
}

// Adding 999 before the integer division rounds up: 1000 bytes give 1, 1001 give 2, and 0 stays 0.
double zip_size_units(std::uint64_t archive_bytes) {
  return static_cast<double>((archive_bytes + 999) / 1000);
}

// The archive's size must be known before this call, because it goes into the map. Flags and
// counts are stored as doubles, the type read_descriptor takes them out as.
KeyValueMap make_descriptor(const PackPlan& plan, const DescriptorSettings& settings) {
  KeyValueMap d;
  d[key::mandatory_pin] = settings.require_pin ? 1.0 : 0.0;
  d[key::password] = settings.password_field;
  d[key::maps] = static_cast<double>(plan.maps.size());
  d[key::zip_size] = zip_size_units(settings.archive_bytes);
  d[key::catalogue] = table_write(catalogue_table(plan));
  d[key::sections] = table_write(section_table(plan));
  d[key::version] = static_cast<double>(settings.version);
  d[key::dnc_button] = settings.dnc_button ? 1.0 : 0.0;
  return d;
}

namespace {

using Kind = PackProblem::Kind;

// A missing key or a text value returns quietly, since the loop over descriptor_keys has already
// reported it.
void check_zero_or_one(const DescriptorRead& d, const char* name,
                       std::vector<PackProblem>& faults) {
  auto it = d.keys.find(name);
  if (it == d.keys.end() || !cell_is_number(it->second)) return;
  double v = std::get<double>(it->second);
  if (v != 0 && v != 1)
    faults.push_back({Kind::bad_key, std::string("\"") + name + "\" is " + number_text(v) +
                                         "; it must be 0 or 1"});
}

// A table that parses but has the wrong width still counts as read, so a caller must not take the
// read flag as proof that every column exists.
void read_table_key(DescriptorRead& d, const char* name, int width, Table& out, bool& read) {
  auto it = d.keys.find(name);
  if (it == d.keys.end() || !cell_is_text(it->second)) return;
  if (!table_read(std::get<std::string>(it->second), out)) {
    d.faults.push_back(
        {Kind::bad_table, std::string("\"") + name + "\" does not hold a table in the app's form"});
    return;
  }
  read = true;
  if (out.width() != width)
    d.faults.push_back({Kind::bad_table, std::string("\"") + name + "\" has " +
                                             std::to_string(out.width()) +
                                             " columns; it must have " + std::to_string(width)});
}

}  // namespace

DescriptorRead read_descriptor(const std::string& text) {
  DescriptorRead d;
  if (!map_read(text, d.keys)) {
    d.faults.push_back(
        {PackProblem::Kind::not_a_descriptor,
         "the file is not a descriptor: it is not a key-value map in the app's form"});
    return d;
  }
  d.readable = true;
  for (const auto& k : descriptor_keys) {
    auto it = d.keys.find(k.name);
    if (it == d.keys.end()) {
      d.faults.push_back(
          {PackProblem::Kind::missing_key, std::string("the key \"") + k.name + "\" is missing"});
    } else if (cell_is_number(it->second) != k.is_number) {
      d.faults.push_back({PackProblem::Kind::bad_key, std::string("the key \"") + k.name +
                                                          "\" must hold a " +
                                                          (k.is_number ? "number" : "text")});
    }
  }
  check_zero_or_one(d, key::mandatory_pin, d.faults);
  check_zero_or_one(d, key::dnc_button, d.faults);
  auto maps = d.keys.find(key::maps);
  // The kind is tested before std::get, which throws if the value holds text.
  if (maps != d.keys.end() && cell_is_number(maps->second) && std::get<double>(maps->second) < 1)
    d.faults.push_back({PackProblem::Kind::bad_key,
                        "\"maps\" is below 1; the app refuses the pack (\"No maps found in .trvo "
                        "file\")"});
  auto version = d.keys.find(key::version);
  // A version of 2.5 floors to 2 and is reported; 3 equals its floor and passes.
  if (version != d.keys.end() && cell_is_number(version->second) &&
      std::get<double>(version->second) != std::floor(std::get<double>(version->second)))
    d.faults.push_back({PackProblem::Kind::bad_key,
                        "\"version\" is " + number_text(std::get<double>(version->second)) +
                            "; versions are whole numbers (terravo-pack build --version N)"});
  read_table_key(d, key::catalogue, catalogue_width, d.catalogue, d.catalogue_read);
  read_table_key(d, key::sections, section_width, d.sections, d.sections_read);
  // Only a catalogue that was read is tested, otherwise one that failed to parse would also be
  // reported as having no rows.
  if (d.catalogue_read && d.catalogue.height() == 0)
    d.faults.push_back({PackProblem::Kind::bad_table,
                        "the catalogue \"trvo_dsGridToRead\" has no rows; the app refuses the "
                        "pack (\"No maps found in .trvo file\")"});
  return d;
}
