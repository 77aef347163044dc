/*
 * Builds a synthetic catalogue in the app's tables, in memory only: the caller saves it if the
 * store is to hold it, and no image files are made for the paths it names.
 */
#pragma once
#include <string>

#include "core/app.h"
#include "core/catalogue.h"

// A pack-sized catalogue: `rows` rows in sections of 100, each row with a 20-entry Do-Not-Call
// list and a short note, as a group's catalogue holds them.
inline void fill_large_catalogue(App& a, int rows = 2000) {
  // Rounds up so that a part-filled section counts: 250 rows give 3 sections, the last holding
  // min(100, 250 - 200) = 50.
  const int per_section = 100, sections = (rows + per_section - 1) / per_section;
  Table dnc(3, 20);
  for (int i = 0; i < 20; ++i) {
    dnc.set(0, i, "12" + std::to_string(i) + " Harbour Street");
    dnc.set(1, i, std::string("Do not call"));
    dnc.set(2, i, std::string("2024"));
  }
  // Serialised once, as each row carries the same list.
  std::string dnc_text = table_write(dnc);
  a.tables.catalogue_sections = Table(2, sections);
  a.tables.catalogue = Table(11, rows);
  for (int r = 0; r < rows; ++r) {
    int s = r / per_section;
    a.tables.catalogue_sections.set(0, s, "Area " + std::to_string(s));
    a.tables.catalogue_sections.set(
        1, s, static_cast<double>(std::min(per_section, rows - s * per_section)));
    for (int c = 0; c < 11; ++c) a.tables.catalogue.set(c, r, std::string());
    a.tables.catalogue.set(col::image, r,
                           a.storage.maps_folder + "map-" + std::to_string(r) + ".jpg");
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \xB6 escape.
    a.tables.catalogue.set(col::notes, r,
                           std::string("Gate code 1234\xC2\xB6"
                                       "Dog in yard"));
    // Labels restart at 1 in each section: row 123 is 24 in "Area 1".
    a.tables.catalogue.set(col::label, r, std::to_string(r % per_section + 1));
    a.tables.catalogue.set(col::dnc, r, dnc_text);
    a.tables.catalogue.set(col::title, r, "Map " + std::to_string(r));
    a.tables.catalogue.set(col::file, r, "map-" + std::to_string(r) + ".jpg");
    a.tables.catalogue.set(col::section, r, "Area " + std::to_string(s));
    a.tables.catalogue.set(col::shown, r, 1.0);
  }
}
