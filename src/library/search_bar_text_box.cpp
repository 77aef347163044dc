/*
 * Filters the map table while the user types. each_frame() compares the text with the last one
 * searched and, when it is new and long enough, lets search_maps() write the shown column before
 * the section stats are set again. The lowered text of each row is cached in rows_, so a further
 * search only lowers rows whose cells have changed. Closing the field makes all rows shown again.
 */
#include "search_bar_text_box.h"

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/modal_layers.h"
#include "../platform/text_units.h"
#include "draw_boxes_controller.h"

// Plain ASCII is lowered byte by byte; one byte of 0x80 or more sends the whole text to the
// Unicode routine. The test needs unsigned char, since such bytes can be negative in a plain char.
std::string search_lower(const std::string& text) {
  bool ascii = true;
  for (unsigned char c : text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return text_units::lower(text);
  std::string s = text;
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {

// The result refers to the cell or to `scratch`, so results used together need a scratch string
// each.
const std::string& cell_string(const Table& t, int col, int row, std::string& scratch) {
  const Cell& c = t.get(col, row);
  if (auto* s = std::get_if<std::string>(&c)) return *s;
  scratch = cell_text(c);
  return scratch;
}

}  // namespace

searchBar_textBox::searchBar_textBox(double x_, double y_, double width, double height)
    : KeyboardTextField(x_, y_, width, height) {
  OffsetX = 5, OffsetY = 5;
  fill_alpha = 0;
  CursorFlash = 0;
  font_family = 0;
  clear_restarts_blink = false;
  Active = 1;
}

bool searchBar_textBox::guarded() const { return map_view_exists(); }

bool searchBar_textBox::clear_works() const { return !Text.empty() && !map_view_exists(); }

int searchBar_textBox::search_maps(const std::string& query_text) {
  App& a = app();
  Table& t = a.mapData;
  std::string query = search_lower(query_text);
  int n = t.height(), matches = 0;
  rows_.resize(static_cast<std::size_t>(n));
  std::string s1, s2, s3;
  for (int r = 0; r < n; ++r) {
    const std::string& notes = cell_string(t, col::notes, r, s1);
    const std::string& extra = cell_string(t, col::extra, r, s2);
    const std::string& title = cell_string(t, col::title, r, s3);
    RowText& rt = rows_[static_cast<std::size_t>(r)];
    // An empty `lower` marks a row not cached yet: a cached one holds at least its two line
    // breaks, even when all three cells are empty. Those breaks also stop "bc" from matching
    // across "ab" and "cd".
    if (rt.lower.empty() || rt.notes != notes || rt.extra != extra || rt.title != title) {
      rt.notes = notes, rt.extra = extra, rt.title = title;
      rt.lower = search_lower(notes) + '\n' + search_lower(extra) + '\n' + search_lower(title);
    }
    bool match = rt.lower.find(query) != std::string::npos;
    // Only a flag that changes is written: an unchanged row keeps its stored form for the next
    // catalogue save.
    const Cell& shown = t.get(col::shown, r);
    double value = match ? 1.0 : 0.0;
    if (!cell_is_number(shown) || std::get<double>(shown) != value) t.set(col::shown, r, value);
    matches += match;
  }
  return matches;
}

void searchBar_textBox::each_frame() {
  App& a = app();
  if (!map_view_exists() && !Active && Text.empty()) {
    DM("Search field closed");
    a.world.destroy(this);
    return;
  }
  // A text below the minimum length takes neither branch, so the previous result stays until the
  // text is long enough or empty.
  if (!Text.empty() && Text != last_searched_text &&
      static_cast<int>(text_units::count(Text)) >= minimum_search_length) {
    last_searched_text = Text;
    all_maps_visible = 0;
    search_maps(Text);
    if (auto* lib = a.world.find<drawBoxes_controller>()) lib->drawBoxesController_setSectionStats();
  } else if (Text.empty() && Text != last_searched_text && !all_maps_visible) {
    all_maps_visible = 1;
    last_searched_text = "";
    showAllMaps();
  }
}

void searchBar_textBox::destroyed() {
  App& a = app();
  a.keyboard.text = "";
  a.keyboard.hide();
  for (int r = 0; r < a.mapData.height(); ++r) a.mapData.set(col::shown, r, 1.0);
  KeyboardTextField::destroyed();
}
