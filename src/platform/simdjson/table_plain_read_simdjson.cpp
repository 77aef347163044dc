// The fast path of table reading on simdjson's DOM parser, which picks the processor's fastest
// kernel at run time (a build without one, as for WebAssembly, uses its generic kernel).
#include <simdjson.h>

#include <cstdint>

#include "../table_plain_read.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A declared size: a whole number of 0 or more, as the full reader accepts it.
bool size_of(element e, long long& out) {
  if (e.type() == element_type::INT64) {
    int64_t v = 0;
    if (e.get_int64().get(v) || v < 0) return false;
    out = v;
    return true;
  }
  return false;
}

// A cell as the full reader makes it: a string as its bytes, an integer converted to a double,
// any other number as the double its text stands for.
bool cell_of(element e, Cell& out) {
  switch (e.type()) {
    case element_type::STRING: {
      std::string_view s;
      if (e.get_string().get(s)) return false;
      out = Cell{std::string(s)};
      return true;
    }
    case element_type::INT64: {
      int64_t v = 0;
      if (e.get_int64().get(v)) return false;
      out = Cell{static_cast<double>(v)};
      return true;
    }
    case element_type::UINT64: {
      uint64_t v = 0;
      if (e.get_uint64().get(v)) return false;
      out = Cell{static_cast<double>(v)};
      return true;
    }
    case element_type::DOUBLE: {
      double v = 0;
      if (e.get_double().get(v)) return false;
      out = Cell{v};
      return true;
    }
    default: return false;  // objects (escaped cells), lists, booleans, null: the full reader's
  }
}

}  // namespace

bool table_read_plain(const std::string& text, int& width, int& height, std::vector<Cell>& cells) {
  simdjson::dom::parser parser;
  element doc;
  // A text with room after it is read where it stands; another is copied first.
  if (parser.parse(text).get(doc)) return false;
  simdjson::dom::object top;
  if (doc.get_object().get(top)) return false;
  long long declared_width = -1, declared_height = -1;
  simdjson::dom::array rows;
  bool have_rows = false;
  for (auto field : top) {
    if (field.key == "cells" && !have_rows) {
      if (field.value.get_array().get(rows)) return false;
      have_rows = true;
    } else if (field.key == "width" && declared_width < 0) {
      if (!size_of(field.value, declared_width)) return false;
    } else if (field.key == "height" && declared_height < 0) {
      if (!size_of(field.value, declared_height)) return false;
    } else {
      return false;
    }
  }
  if (!have_rows || declared_width < 0 || declared_height < 0 || declared_width > table_max_width ||
      declared_width * declared_height > table_max_cells ||
      static_cast<long long>(rows.size()) != declared_height)
    return false;
  std::vector<Cell> read(static_cast<std::size_t>(declared_width * declared_height));
  std::size_t c = 0;
  for (element row_element : rows) {
    simdjson::dom::array row;
    if (row_element.get_array().get(row) || static_cast<long long>(row.size()) != declared_width)
      return false;
    for (element cell : row)
      if (!cell_of(cell, read[c++])) return false;
  }
  width = static_cast<int>(declared_width);
  height = static_cast<int>(declared_height);
  cells = std::move(read);
  return true;
}
