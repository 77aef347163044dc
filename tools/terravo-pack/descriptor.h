#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack_problem.h"
#include "pack_sources.h"
#include "platform/table.h"

// The map pack descriptor: one key-value map in the app's serialised form, holding the catalogue
// and the section table as serialised tables.
namespace key {
inline constexpr const char* mandatory_pin = "mandatory_pin";
inline constexpr const char* password = "map_password_text";
inline constexpr const char* maps = "maps";
inline constexpr const char* zip_size = "zipFileSize";
inline constexpr const char* catalogue = "trvo_dsGridToRead";
inline constexpr const char* sections = "sectionGrid";
inline constexpr const char* version = "version";
inline constexpr const char* dnc_button = "displayDNCbutton";
}  // namespace key

// Every key a descriptor must have, with the kind of its value.
struct DescriptorKey {
  const char* name;
  bool is_number;
};
extern const std::vector<DescriptorKey> descriptor_keys;

inline constexpr int catalogue_width = 11;
inline constexpr int section_width = 2;
inline constexpr int dnc_width = 3;

// Columns of the catalogue table.
enum CatalogueColumn {
  col_image_path = 0,
  col_drawing = 1,
  col_notes = 2,
  col_search_text = 3,
  col_last_opened = 4,
  col_label = 5,
  col_dnc = 6,
  col_title = 7,
  col_file = 8,
  col_section = 9,
  col_search_flag = 10,
};

struct DescriptorSettings {
  long long version = 0;
  std::string password_field;  // "" for an open pack, else the password's hash
  bool require_pin = false;
  bool dnc_button = false;
  std::uint64_t archive_bytes = 0;
};

Table catalogue_table(const PackPlan& plan);
Table section_table(const PackPlan& plan);
// "zipFileSize": the archive's size in whole units of 1000 bytes, rounded up.
double zip_size_units(std::uint64_t archive_bytes);
KeyValueMap make_descriptor(const PackPlan& plan, const DescriptorSettings& settings);

// A descriptor as read back, with the faults of its keys and tables. Tables that do not read stay
// empty and are marked unread.
struct DescriptorRead {
  bool readable = false;  // the text is a key-value map at all
  KeyValueMap keys;
  Table catalogue;
  bool catalogue_read = false;
  Table sections;
  bool sections_read = false;
  std::vector<PackProblem> faults;
};
DescriptorRead read_descriptor(const std::string& text);
