/*
 * Fills the section and catalogue tables of a harness app first, outside the timed loop. The loop
 * then runs a search field and, when the argument is non-zero, the library grid's recount over
 * that same app. The field is created here, while the grid is looked up in the world.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/app.h"
#include "harness.h"
#include "library/library_grid.h"
#include "library/search_field.h"

namespace {

// One search keystroke: every row compared with the query, then the library's section recount,
// over 5,000 maps in 50 sections with 200-character notes.
void BM_SearchKeystroke(benchmark::State& state) {
  AppHarness h;
  h.frames(3);
  App& a = h.app();
  const int rows = 5000, sections = 50;
  a.tables.catalogue_sections = Table(2, sections);
  for (int s = 0; s < sections; ++s) {
    a.tables.catalogue_sections.set(0, s, "Section " + std::to_string(s));
    a.tables.catalogue_sections.set(1, s, static_cast<double>(rows / sections));
  }
  a.tables.catalogue = Table(11, rows);
  std::string filler =
      "Flat 4 back door only, dog in garden\xC2\xB6"
      "call after six; Mrs Patel speaks Gujarati. ";
  for (int r = 0; r < rows; ++r) {
    std::string notes = std::to_string(r) + " ";
    while (notes.size() < 200) notes += filler;
    // Cuts at 200 bytes: a 2 to 5 byte row prefix and two 81-byte fillers put the third filler's
    // two-byte character at byte 200 or later, so it is never split.
    notes.resize(200);
    a.tables.catalogue.set(2, r, notes);
    a.tables.catalogue.set(3, r, std::string("Ward ") + std::to_string(r % 17));
    a.tables.catalogue.set(5, r, static_cast<double>(r % (rows / sections) + 1));
    a.tables.catalogue.set(7, r, "Territory " + std::to_string(r) + ".jpg");
    // Agrees with the 100 rows declared per section: row 4999 is number 100 of Section 49.
    a.tables.catalogue.set(9, r, "Section " + std::to_string(r / (rows / sections)));
    a.tables.catalogue.set(10, r, 1.0);
  }
  auto* lib = a.world.find<LibraryGrid>();
  auto* field = a.world.create<SearchField>(40, 90, 380, 38);
  const char* queries[] = {"patel", "ward 1", "territory 49", "gujarati!"};
  int i = 0;
  int matched = 0;
  for (auto _ : state) {
    // Cycles through the queries, so consecutive iterations never search for the same text;
    // "gujarati!" occurs in no cell.
    matched = field->search_maps(queries[i++ % 4]);
    if (state.range(0)) lib->set_library_section_stats();
    benchmark::DoNotOptimize(matched);
  }
}
// Argument 1: the whole keystroke; 0: the comparison alone.
BENCHMARK(BM_SearchKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
