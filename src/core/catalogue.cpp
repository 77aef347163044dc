/*
 * Builds, changes and repairs the table of maps, one row to a map. The catalogue_from_ functions
 * and sections_of_files build tables from their arguments alone, while the saving, demo and repair
 * functions work on the shared table in app(). Repairs change that table in memory only, so
 * keeping them takes a later save_catalogue. A row's image column holds a path and its file column
 * the bare name, from which repairs and updates make the path again.
 */
#include "catalogue.h"

#include <algorithm>
#include <unordered_map>

#include "../platform/files.h"
#include "app.h"
#include "app_data.h"
#include "store.h"

void save_catalogue() { store_save_table("global.ds_mapData", app().tables.catalogue); }

void write_catalogue(KeyFile& kf) {
  kf.write_table("grids", "global.ds_mapData", app().tables.catalogue);
}

// Hands the whole table to the store for one cell; for many cells, set them first and call
// save_catalogue once.
void save_catalogue_cell(int column, int row, const Cell& value) {
  app().tables.catalogue.set(column, row, value);
  save_catalogue();
}

void show_all_maps() {
  App& a = app();
  for (int r = 0; r < a.tables.catalogue.height(); ++r) a.tables.catalogue.set(col::shown, r, 1.0);
}

void create_demo_maps() {
  App& a = app();
  a.tables.catalogue_sections = Table(2, 2);
  a.tables.catalogue_sections.set(0, 0, std::string("Maps"));
  a.tables.catalogue_sections.set(1, 0, 3.0);
  a.tables.catalogue_sections.set(0, 1, std::string("Blank"));
  a.tables.catalogue_sections.set(1, 1, 0.0);

  struct Demo {
    const char *image, *label, *title, *section;
  };
  const Demo demos[] = {{"town-1.jpg", "1", "Town 1", "Maps"},
                        {"town-2.jpg", "2", "Town 2", "Maps"},
                        {"town-3.jpg", "3", "Town 3", "Maps"},
                        {"Blank.png", "1", "Empty map", "Blank"}};
  a.tables.catalogue = Table(a.tables.catalogue_columns, 4);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < a.tables.catalogue_columns; ++c)
      a.tables.catalogue.set(c, r, std::string());
    a.tables.catalogue.set(col::image, r, std::string(demos[r].image));
    a.tables.catalogue.set(col::label, r, std::string(demos[r].label));
    a.tables.catalogue.set(col::title, r, std::string(demos[r].title));
    a.tables.catalogue.set(col::file, r, std::string(demos[r].image));
    a.tables.catalogue.set(col::section, r, std::string(demos[r].section));
    a.tables.catalogue.set(col::shown, r, 1.0);
  }
  a.facts.maps_downloaded_path = "";
}

// Reaches beyond the maps: settings and backups are removed too and a restart is requested. With
// no rows it only logs.
void delete_all_maps() {
  if (app().tables.catalogue.height() < 1) {
    log_line("Deleting all files");
    return;
  }
  delete_all_app_data();
}

// Points a row at maps_folder when its stored path is gone but the file is there: with path
// old/a.jpg, file a.jpg and folder Maps/, the row becomes Maps/a.jpg. Rows with no path or no name
// are left alone. The folder is joined as it stands, so it must end in a separator.
int repair_map_paths() {
  App& a = app();
  int repaired = 0;
  for (int r = 0; r < a.tables.catalogue.height(); ++r) {
    std::string path = a.tables.catalogue.text(col::image, r);
    std::string name = a.tables.catalogue.text(col::file, r);
    std::string candidate = a.storage.maps_folder + name;
    if (!path.empty() && !name.empty() && !files::exists(path) && files::exists(candidate)) {
      a.tables.catalogue.set(col::image, r, candidate);
      ++repaired;
    }
  }
  log_line("Repaired " + std::to_string(repaired) + " map paths");
  return repaired;
}

// Does the same repair with the file checks on a worker. The rows are copied here first and the
// table is written in the completion, so the worker never touches the catalogue.
void repair_map_paths_in_background() {
  App& a = app();
  struct Row {
    int row;
    std::string path, name;
  };
  auto rows = std::make_shared<std::vector<Row>>();
  for (int r = 0; r < a.tables.catalogue.height(); ++r) {
    std::string path = a.tables.catalogue.text(col::image, r),
                name = a.tables.catalogue.text(col::file, r);
    if (!path.empty() && !name.empty()) rows->push_back({r, std::move(path), std::move(name)});
  }
  std::string folder = a.storage.maps_folder;
  // After any map decode: a tap is served before the check.
  a.background_work.post(100, [rows, folder](BackgroundWork::Context&) {
    auto moved = std::make_shared<std::vector<Row>>();
    for (Row& r : *rows)
      if (!files::exists(r.path) && files::exists(folder + r.name)) moved->push_back(std::move(r));
    return BackgroundWork::Completion([moved, folder] {
      Table& catalogue = app().tables.catalogue;
      int repaired = 0;
      for (const Row& r : *moved) {
        // The catalogue may have changed since the rows were copied, so a row is repaired only if
        // it still holds the same path and name.
        if (catalogue.text(col::image, r.row) != r.path ||
            catalogue.text(col::file, r.row) != r.name)
          continue;
        catalogue.set(col::image, r.row, folder + r.name);
        ++repaired;
      }
      log_line("Repaired " + std::to_string(repaired) + " map paths");
    });
  });
}

std::string short_title(const std::string& title) {
  std::string lower = title;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* ext : {".jpg", ".png"}) {
    // The lower-case copy serves only the comparison; the cut is made in the original, so Town.JPG
    // gives Town. The extension must close the title: a.jpg.old stays whole.
    std::size_t first = lower.find(ext);
    if (first != std::string::npos && first + 4 == lower.size()) return title.substr(0, first);
  }
  return title;
}

namespace {
constexpr int catalogue_width = 11;
}

Table catalogue_from_files(const std::string& folder, std::vector<std::string> names) {
  // Text order decides the labels: 10.jpg sorts before 2.jpg, so they become 1 and 2.
  std::sort(names.begin(), names.end());
  Table t(catalogue_width, static_cast<int>(names.size()));
  for (int r = 0; r < t.height(); ++r) {
    const std::string& name = names[static_cast<std::size_t>(r)];
    for (int c = 0; c < catalogue_width; ++c) t.set(c, r, std::string());
    t.set(col::image, r, folder + name);
    t.set(col::label, r, static_cast<double>(r + 1));
    t.set(col::title, r, name);
    t.set(col::section, r, std::string("Maps"));
    t.set(col::shown, r, 1.0);
  }
  return t;
}

Table sections_of_files(int map_count) {
  Table t(2, 1);
  t.set(0, 0, std::string("Maps"));
  t.set(1, 0, static_cast<double>(map_count));
  return t;
}

Table catalogue_from_descriptor(const Table& grid) {
  Table t = grid;
  t.resize(catalogue_width, grid.height());
  for (int r = 0; r < t.height(); ++r) {
    // The grid's own values in these columns are dropped; attach_map_files can fill the image
    // column afterwards.
    for (int c : {col::image, col::drawing, col::notes, col::date}) t.set(c, r, std::string());
    t.set(col::shown, r, 1.0);
  }
  return t;
}

FileMatch attach_map_files(Table& catalogue, const std::string& folder,
                           std::vector<std::string> names) {
  FileMatch match = match_map_files(catalogue, names);
  for (const auto& [row, name] : match.attached) catalogue.set(col::image, row, folder + name);
  return match;
}

// Notes are carried over by file name, since rows may move: notes on a.jpg in old row 5 follow it
// to new row 2. If old rows share a name, the last one's notes win. Drawing and date are blanked,
// and the shown column stays as the grid has it.
Table catalogue_from_update(const Table& grid, const Table& old, const std::string& folder) {
  std::unordered_map<std::string, std::string> notes_by_file;
  for (int r = 0; r < old.height(); ++r)
    notes_by_file[old.text(col::file, r)] = old.text(col::notes, r);
  Table t = grid;
  t.resize(catalogue_width, grid.height());
  for (int r = 0; r < t.height(); ++r) {
    for (int c : {col::drawing, col::notes, col::date}) t.set(c, r, std::string());
    std::string file = t.text(col::file, r);
    if (auto it = notes_by_file.find(file); it != notes_by_file.end())
      t.set(col::notes, r, it->second);
    t.set(col::image, r, folder + file);
  }
  return t;
}
