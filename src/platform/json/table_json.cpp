// Tables and key-value maps as JSON text, read and written with nlohmann-json.
// A table is {"width":W,"height":H,"cells":[[row 0 cells], [row 1 cells], ...]}; each cell is a
// JSON number or a JSON string, so numbers and texts stay apart. A map is a JSON object whose
// values are numbers or strings.
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "../table.h"

using nlohmann::json;

std::string number_text(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string cell_text(const Cell& c) {
  if (auto* s = std::get_if<std::string>(&c)) return *s;
  return number_text(std::get<double>(c));
}

double cell_number(const Cell& c) {
  if (auto* d = std::get_if<double>(&c)) return *d;
  const std::string& s = std::get<std::string>(c);
  double v = 0;
  auto b = s.data(), e = s.data() + s.size();
  while (b < e && *b == ' ') ++b;
  std::from_chars(b, e, v);
  return v;
}

void Table::changed() {
  static unsigned long long last_revision = 0;
  revision_ = ++last_revision;
}

void Table::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<Cell> cells(static_cast<std::size_t>(width) * height, Cell{0.0});
  for (int r = 0; r < std::min(height, height_); ++r)
    for (int c = 0; c < std::min(width, width_); ++c)
      cells[static_cast<std::size_t>(r) * width + c] =
          std::move(cells_[static_cast<std::size_t>(r) * width_ + c]);
  cells_ = std::move(cells);
  if (width != width_) row_text_.clear();
  row_text_.resize(static_cast<std::size_t>(height));
  width_ = width;
  height_ = height;
  changed();
}

const Cell& Table::get(int col, int row) const {
  static const Cell zero{0.0};
  if (col < 0 || row < 0 || col >= width_ || row >= height_) return zero;
  return cells_[static_cast<std::size_t>(row) * width_ + col];
}

void Table::set(int col, int row, Cell value) {
  if (col < 0 || row < 0 || col >= width_ || row >= height_) return;
  cells_[static_cast<std::size_t>(row) * width_ + col] = std::move(value);
  if (static_cast<std::size_t>(row) < row_text_.size()) row_text_[row].clear();
  changed();
}

namespace {
json cell_json(const Cell& c) {
  if (auto* s = std::get_if<std::string>(&c)) return *s;
  double d = std::get<double>(c);
  if (d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
  return d;
}

bool json_cell(const json& j, Cell& out) {
  if (j.is_string()) {
    out = j.get<std::string>();
    return true;
  }
  if (j.is_number()) {
    out = j.get<double>();
    return true;
  }
  if (j.is_boolean()) {
    out = j.get<bool>() ? 1.0 : 0.0;
    return true;
  }
  return false;
}
}  // namespace

std::string table_write(const Table& t) {
  t.row_text_.resize(static_cast<std::size_t>(t.height()));
  std::size_t total = 64;
  for (int r = 0; r < t.height(); ++r) {
    std::string& text = t.row_text_[r];
    if (text.empty()) {
      json row = json::array();
      for (int c = 0; c < t.width(); ++c) row.push_back(cell_json(t.get(c, r)));
      text = row.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    total += text.size() + 1;
  }
  // Written in the same form as a whole-table dump: {"cells":[...],"height":H,"width":W}.
  std::string out;
  out.reserve(total);
  out += "{\"cells\":[";
  for (int r = 0; r < t.height(); ++r) {
    if (r) out += ',';
    out += t.row_text_[r];
  }
  out += "],\"height\":" + std::to_string(t.height()) + ",\"width\":" + std::to_string(t.width()) +
         "}";
  return out;
}

bool table_read(const std::string& text, Table& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  auto w = j.find("width"), h = j.find("height"), cells = j.find("cells");
  if (w == j.end() || h == j.end() || cells == j.end() || !w->is_number_integer() ||
      !h->is_number_integer() || !cells->is_array())
    return false;
  long long width = w->get<long long>(), height = h->get<long long>();
  if (width < 0 || height < 0 || width > 10000 || height > 1000000) return false;
  if (static_cast<long long>(cells->size()) != height) return false;
  Table t(static_cast<int>(width), static_cast<int>(height));
  for (int r = 0; r < height; ++r) {
    const json& row = (*cells)[r];
    if (!row.is_array() || static_cast<long long>(row.size()) != width) return false;
    for (int c = 0; c < width; ++c) {
      Cell cell;
      if (!json_cell(row[c], cell)) return false;
      t.set(c, r, std::move(cell));
    }
  }
  out = std::move(t);
  return true;
}

std::string map_write(const KeyValueMap& m) {
  json j = json::object();
  for (auto& [k, v] : m) j[k] = cell_json(v);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool map_read(const std::string& text, KeyValueMap& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  KeyValueMap m;
  for (auto& [k, v] : j.items()) {
    Cell c;
    if (!json_cell(v, c)) return false;
    m[k] = std::move(c);
  }
  out = std::move(m);
  return true;
}
