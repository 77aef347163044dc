#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table.h"

// What a pack is made of before it is written: the maps in catalogue order and their sections,
// read from the author's folder and spreadsheets.

struct DncEntry {
  std::string street;
  std::string entry;
  std::string date;
};

struct PackMap {
  std::string file;  // name in the source folder, and at the top level of the archive
  std::string title;
  Cell label;  // the box label: a text from the catalogue, a number for a plain folder
  std::string section;
  std::string search_text;
  std::vector<DncEntry> dnc;
  int line = 0;  // the catalogue line it came from; 0 for a plain folder
};

struct PackPlan {
  std::vector<PackMap> maps;          // grouped by section, the groups in `sections` order
  std::vector<std::string> sections;  // in the order of each section's first map
};

struct SourceFolder {
  std::vector<std::string> images;    // .jpg, .jpeg and .png files at the top, sorted by name
  std::vector<std::string> left_out;  // other files at the top, sorted by name
};

// Lists the folder's top level; hidden files (".name") and sub-folders are not looked at.
bool list_source_folder(const std::filesystem::path& folder, SourceFolder& out, std::string& error);

// Every image becomes a map titled by its file name, in name order, numbered from 1 in the one
// section "Maps": the catalogue the app makes for an archive without a descriptor.
PackPlan plan_from_folder(const SourceFolder& folder);

// Reads the catalogue spreadsheet (columns: file, title, label, section, search text, after a
// header row). `csv_name` is how messages name the file. Every fault found is added to `errors`;
// returns true when there is none.
bool plan_from_catalogue(const std::string& csv_name, const std::string& csv_text,
                         const SourceFolder& folder, PackPlan& plan,
                         std::vector<std::string>& errors);

// Adds the Do-Not-Call spreadsheet (columns: file, street, entry, date, after a header row) to the
// maps it names, in the spreadsheet's order.
bool add_dnc_lists(const std::string& csv_name, const std::string& csv_text, PackPlan& plan,
                   std::vector<std::string>& errors);

// The map's Do-Not-Call list as the app stores it in the catalogue: a serialised table of the
// columns street, entry, date; "" when the list is empty.
std::string dnc_cell_text(const std::vector<DncEntry>& dnc);

bool read_whole_file(const std::filesystem::path& path, std::string& out);
