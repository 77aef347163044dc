/*
 * Filters the catalogue by one scan over a single lowered string. refresh_index() joins the
 * searched cells of all rows into haystack_ and notes in row_end_ where each row's text stops;
 * search_maps() finds hits there, maps each offset back to its row and updates the shown column.
 * each_frame() starts a search when the text changes, and destroyed() lifts the filter.
 */
#include "search_field.h"

#include <algorithm>
#include <cstring>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/modal_layers.h"
#include "../platform/text_units.h"
#include "library_grid.h"

namespace {

const std::string& cell_string(const Table& t, int col, int row, std::string& scratch) {
  const Cell& c = t.get(col, row);
  if (auto* s = std::get_if<std::string>(&c)) return *s;
  scratch = cell_text(c);
  return scratch;
}

}  // namespace

// The touch limit is the same banner edge that SearchBar keeps its touch areas below. Starting
// active matters: each_frame() destroys a field that is both inactive and empty.
SearchField::SearchField(double x_, double y_, double width_, double height_)
    : KeyboardTextField(x_, y_, width_, height_) {
  layout_name = "search-field";
  touch_top_limit = app().screen.status_bar_h + app().screen.banner_height + 2;
  depth = depth::search_field;
  caret_shown = 0;
  font_family = 0;
  clear_restarts_blink = false;
  active = 1;
}

bool SearchField::guarded() const { return app().navigation().map_screen_up(); }

bool SearchField::clear_works() const {
  return !text.empty() && !app().navigation().map_screen_up();
}

// Returns whether the joined text was rebuilt. Cells are compared first, so a revision that
// touched only other columns costs no lowering.
bool SearchField::refresh_index() {
  const Table& t = app().tables.catalogue;
  std::size_t n = static_cast<std::size_t>(t.height());
  bool changed = sources_.size() != n || row_end_.size() != n;
  sources_.resize(n);
  std::string s1, s2, s3;
  for (std::size_t r = 0; r < n; ++r) {
    int row = static_cast<int>(r);
    const std::string& notes = cell_string(t, col::notes, row, s1);
    const std::string& extra = cell_string(t, col::extra, row, s2);
    const std::string& title = cell_string(t, col::title, row, s3);
    RowSource& src = sources_[r];
    if (src.notes != notes || src.extra != extra || src.title != title) {
      src.notes = notes, src.extra = extra, src.title = title;
      changed = true;
    }
  }
  if (!changed) return false;
  haystack_.clear();
  row_end_.clear();
  for (const RowSource& src : sources_) {
    haystack_ += text_units::lower(src.notes);
    haystack_ += '\n';
    haystack_ += text_units::lower(src.extra);
    haystack_ += '\n';
    haystack_ += text_units::lower(src.title);
    // Taken after lowering, which may change the byte length. Cells "A", "" and "Bo" give five
    // bytes, so the end is 5, the terminator sits at 5 and the next row starts at 6.
    row_end_.push_back(haystack_.size());
    haystack_ += '\0';
  }
  return true;
}

int SearchField::search_maps(const std::string& query_text) {
  Table& t = app().tables.catalogue;
  if (t.revision() != indexed_revision_) refresh_index();
  std::string query = text_units::lower(query_text);
  std::size_t n = row_end_.size();
  matched_.assign(n, 0);
  const char* hay = haystack_.data();
  std::size_t from = 0, row = 0;
  while (row < n) {
    const void* hit = memmem(hay + from, haystack_.size() - from, query.data(), query.size());
    if (!hit) break;
    auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - hay);
    auto first = row_end_.begin() + static_cast<std::ptrdiff_t>(row);
    // The hit's row is the first whose end lies beyond the offset: with ends 5 and 12, offset 3 is
    // in row 0 and offset 6 in row 1. Rows skipped on the way keep their 0 in matched_.
    row = static_cast<std::size_t>(std::upper_bound(first, row_end_.end(), offset) -
                                   row_end_.begin());
    if (row >= n) break;
    // Each row's text ends in a terminator that no query holds, so a hit lies within one row.
    matched_[row] = 1;
    // One hit settles a row, so the scan goes on behind its terminator.
    from = row_end_[row] + 1;
    ++row;
  }
  int matches = 0;
  for (std::size_t r = 0; r < n; ++r) {
    // Only a flag that changes is written: an unchanged row keeps its stored form for the next
    // catalogue save.
    double value = matched_[r] ? 1.0 : 0.0;
    const Cell& shown = t.get(col::shown, static_cast<int>(r));
    if (!cell_is_number(shown) || std::get<double>(shown) != value)
      t.set(col::shown, static_cast<int>(r), value);
    matches += matched_[r];
  }
  // Read after the flags are written, so that these writes do not themselves cause another index
  // check at the next search.
  indexed_revision_ = t.revision();
  return matches;
}

void SearchField::each_frame() {
  App& a = app();
  if (!app().navigation().map_screen_up() && !active && text.empty()) {
    log_line("Search field closed");
    a.world.destroy(this);
    return;
  }
  // The length is counted in characters, not bytes. Between empty and the minimum nothing runs,
  // and the last result stays.
  if (!text.empty() && text != last_searched_text &&
      static_cast<int>(text_units::count(text)) >= minimum_search_length) {
    last_searched_text = text;
    all_maps_visible = 0;
    search_maps(text);
    if (auto* lib = a.world.find<LibraryGrid>()) lib->set_library_section_stats();
  } else if (text.empty() && text != last_searched_text && !all_maps_visible) {
    all_maps_visible = 1;
    last_searched_text = "";
    show_all_maps();
  }
}

// The flags are set back here too, so the catalogue does not stay filtered however the field is
// closed.
void SearchField::destroyed() {
  App& a = app();
  a.keyboard.text = "";
  a.keyboard.hide();
  for (int r = 0; r < a.tables.catalogue.height(); ++r) a.tables.catalogue.set(col::shown, r, 1.0);
  KeyboardTextField::destroyed();
}
