#pragma once
#include <string>
#include <vector>

#include "../text/keyboard_text_field.h"

// The search field under the library banner: every map whose notes, supplementary pack text or
// title holds the typed text stays fully drawn, every other box is dimmed. It removes itself
// once it has lost the focus with an empty text.
class SearchField : public KeyboardTextField {
 public:
  SearchField(double x, double y, double width, double height);

  void destroyed() override;

  std::string last_searched_text;
  int all_maps_visible = 1;
  int minimum_search_length = 1;

  // Marks every row of the catalogue as matching `query` or not (column 10), comparing in lower
  // case; returns the number of matching rows.
  int search_maps(const std::string& query);

 protected:
  bool guarded() const override;
  bool clear_works() const override;
  void each_frame() override;

 private:
  // The lower-case searchable text of every row (notes, supplementary text and title joined by
  // line breaks, which a query never holds), all rows in one buffer so that a search is a
  // single pass. Rebuilt only when a row's texts differ from the copies kept here.
  struct RowSource {
    std::string notes, extra, title;
  };
  bool refresh_index();
  std::vector<RowSource> sources_;
  std::string haystack_;
  std::vector<std::size_t> row_end_;  // offset of the terminator after each row's text
  std::vector<char> matched_;
  unsigned long long indexed_revision_ = 0;  // the catalogue's revision the copies were checked at
};
