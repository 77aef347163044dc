#pragma once
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/store.h"
#include "harness.h"

// Puts a catalogue of `counts[s]` maps in section s into the store as an installed pack would
// leave it, then starts the app again on it, so that the library meets it at start-up. Labels
// are a letter per section and the box's number ("A1", "B22", ...); `names` gives the
// sections their names (else "Section 1", ...).
inline void install_catalogue(AppHarness& h, const std::vector<int>& counts,
                              const std::vector<std::string>& names = {}) {
  App& a = h.app();
  int rows = 0;
  for (int c : counts) rows += c;
  a.tables.catalogue_sections = Table(2, static_cast<int>(counts.size()));
  a.tables.catalogue = Table(a.tables.catalogue_columns, rows);
  int r = 0;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    std::string name = s < names.size() ? names[s] : "Section " + std::to_string(s + 1);
    a.tables.catalogue_sections.set(0, static_cast<int>(s), name);
    a.tables.catalogue_sections.set(1, static_cast<int>(s), static_cast<double>(counts[s]));
    for (int k = 0; k < counts[s]; ++k, ++r) {
      for (int c = 0; c < a.tables.catalogue_columns; ++c)
        a.tables.catalogue.set(c, r, std::string());
      std::string label = std::string(1, static_cast<char>('A' + s % 26)) + std::to_string(k + 1);
      a.tables.catalogue.set(col::label, r, label);
      a.tables.catalogue.set(col::title, r, "Street " + std::to_string(r + 1));
      a.tables.catalogue.set(col::file, r, "street-" + std::to_string(r + 1) + ".jpg");
      a.tables.catalogue.set(col::section, r, name);
      a.tables.catalogue.set(col::shown, r, 1.0);
    }
  }
  save_catalogue();
  store_save_table("global.ds_mapSection", a.tables.catalogue_sections);
  store_save_key("data", "mapsDownloaded", 1.0);
  h.relaunch();
}
