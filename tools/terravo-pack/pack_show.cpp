/*
 * Prints a descriptor as readable text. run_inspect reads the file and gives the text to
 * read_descriptor, and the print functions take the settings, sections and maps from the one
 * DescriptorRead that comes back. A table that was not read is passed over, and the faults are
 * listed at the end and decide the exit code.
 */
#include "pack_show.h"

#include "descriptor.h"
#include "platform/password_hash.h"

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// An absent key prints as "(missing)" instead of stopping, so a descriptor with faults can still
// be shown.
std::string value_of(const DescriptorRead& d, const char* name) {
  auto it = d.keys.find(name);
  return it == d.keys.end() ? "(missing)" : cell_text(it->second);
}

std::string yes_no(const DescriptorRead& d, const char* name, const char* yes, const char* no) {
  auto it = d.keys.find(name);
  if (it == d.keys.end()) return "(missing)";
  // Only the number 1 selects the first wording; other numbers select the second.
  return cell_number(it->second) == 1 ? yes : no;
}

// Returns a description and not the value, so the password itself does not reach the output.
std::string password_state(const DescriptorRead& d) {
  auto it = d.keys.find(key::password);
  if (it == d.keys.end()) return "(missing)";
  std::string value = cell_text(it->second);
  if (value.empty()) return "not set";
  return password::is_hash(value) ? "set" : "set (kept as plain text, not hashed)";
}

void print_settings(const DescriptorRead& d, std::ostream& out) {
  out << "version:            " << value_of(d, key::version) << "\n"
      << "maps:               " << value_of(d, key::maps) << "\n"
      << "archive size:       " << value_of(d, key::zip_size) << " kB\n"
      << "password:           " << password_state(d) << "\n"
      << "PIN lock:           " << yes_no(d, key::mandatory_pin, "required", "not required") << "\n"
      << "Do-Not-Call button: " << yes_no(d, key::dnc_button, "shown", "not shown") << "\n";
}

void print_sections(const DescriptorRead& d, std::ostream& out) {
  if (!d.sections_read) return;
  out << "\nsections (" << d.sections.height() << "):\n";
  for (int s = 0; s < d.sections.height(); ++s)
    out << "  " << in_quotes(d.sections.text(0, s)) << ", " << d.sections.text(1, s)
        << (d.sections.number(1, s) == 1 ? " map\n" : " maps\n");
}

void print_dnc(const std::string& cell, std::ostream& out) {
  if (cell.empty()) return;
  Table list;
  // A list that does not read as a table gets a line of its own, and the remaining maps are still
  // printed.
  if (!table_read(cell, list)) {
    out << "       Do-Not-Call: (not a table)\n";
    return;
  }
  out << "       Do-Not-Call (" << list.height() << "):\n";
  for (int r = 0; r < list.height(); ++r)
    out << "         " << list.text(0, r) << " | " << list.text(1, r) << " | " << list.text(2, r)
        << "\n";
}

void print_maps(const DescriptorRead& d, std::ostream& out) {
  if (!d.catalogue_read) return;
  out << "\nmaps (" << d.catalogue.height() << "):\n";
  std::string section;
  for (int r = 0; r < d.catalogue.height(); ++r) {
    const Table& t = d.catalogue;
    // A heading is printed when the section changes, so rows in A, A, B, A give the headings A, B,
    // A and show that they are not grouped. The r == 0 test covers a first section without a name,
    // which would equal the empty starting value.
    if (r == 0 || t.text(col_section, r) != section) {
      section = t.text(col_section, r);
      out << "  section " << in_quotes(section) << "\n";
    }
    out << "    " << (r + 1) << ". box " << in_quotes(t.text(col_label, r)) << ": "
        << in_quotes(t.text(col_title, r)) << ", file " << in_quotes(t.text(col_file, r)) << "\n";
    if (!t.text(col_search_text, r).empty())
      out << "       search text: " << in_quotes(t.text(col_search_text, r)) << "\n";
    print_dnc(t.text(col_dnc, r), out);
  }
}

}  // namespace

int run_inspect(const InspectOptions& options, std::ostream& out) {
  std::string text;
  if (!read_whole_file(options.descriptor, text)) {
    out << options.descriptor.string() << ": cannot read the file\n";
    return 1;
  }
  DescriptorRead d = read_descriptor(text);
  out << "descriptor " << options.descriptor.string() << "\n";
  if (d.readable) {
    print_settings(d, out);
    print_sections(d, out);
    print_maps(d, out);
  }
  // Printed whether or not the descriptor was readable.
  for (const auto& f : d.faults) out << "problem: " << f.message << "\n";
  return d.faults.empty() ? 0 : 1;
}
