// Tables and key-value maps as JSON text, read and written with nlohmann-json.
// A table is {"cells":[[row 0 cells], [row 1 cells], ...],"height":H,"width":W}; each cell is a
// JSON number or a JSON string, so numbers and texts stay apart. Two cells JSON cannot hold as
// they are take an object form: a number that is NaN or infinite is {"number":"NaN"} (or
// "Infinity", "-Infinity"), and a text that is not UTF-8 is {"bytes":"<hex of its bytes>"}.
// A map is a JSON object whose values are cells in the same forms.
// Tables are read with nlohmann's event parser, so that nothing larger than what the text really
// holds is allocated, and a bad cell costs that cell, not the table.
#include <utf8proc.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "../table.h"
#include "../table_plain_read.h"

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
  Cell& cell = cells_[static_cast<std::size_t>(row) * width_ + col];
  // Writing what a cell holds changes nothing: its row keeps its written form.
  if (cell == value && !(cell_is_number(cell) && std::signbit(std::get<double>(cell)) !=
                                                     std::signbit(std::get<double>(value))))
    return;
  cell = std::move(value);
  if (static_cast<std::size_t>(row) < row_text_.size()) row_text_[row].reset();
  changed();
}

Table Table::from_cells(int width, int height, std::vector<Cell> cells) {
  Table t;
  if (width < 0 || height < 0 ||
      cells.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return t;
  t.width_ = width;
  t.height_ = height;
  t.cells_ = std::move(cells);
  t.row_text_.resize(static_cast<std::size_t>(height));
  t.changed();
  return t;
}

void Table::keep_row_texts(std::vector<SharedText> texts) {
  if (texts.size() == static_cast<std::size_t>(height_)) row_text_ = std::move(texts);
}

std::size_t parts_size(const TextParts& parts) {
  std::size_t n = 0;
  for (const SharedText& p : parts) n += p->size();
  return n;
}

std::string parts_joined(const TextParts& parts) {
  std::string out;
  out.reserve(parts_size(parts));
  for (const SharedText& p : parts) out += *p;
  return out;
}

void TableReadReport::add(std::string problem) {
  if (problems.size() < listed) problems.push_back(std::move(problem));
  ++total;
}

std::string TableReadReport::summary() const {
  std::string out;
  for (const auto& p : problems) {
    if (!out.empty()) out += "; ";
    out += p;
  }
  if (total > problems.size()) out += "; and " + std::to_string(total - problems.size()) + " more";
  return out;
}

namespace {

constexpr const char* bytes_key = "bytes";
constexpr const char* number_key = "number";
// The mark that mending puts where a text stood that no JSON reader accepts.
constexpr const char* unreadable_key = "unreadable text";

bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    if (*p < 0x80) {
      ++p;
      --left;
      continue;
    }
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

std::string to_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool from_hex(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [end, err] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (err != std::errc() || end != hex.data() + i + 2) return false;
    bytes += static_cast<char>(value);
  }
  out = std::move(bytes);
  return true;
}

json cell_json(const Cell& c) {
  if (auto* s = std::get_if<std::string>(&c)) {
    if (valid_utf8(*s)) return *s;
    return json{{bytes_key, to_hex(*s)}};
  }
  double d = std::get<double>(c);
  if (std::isnan(d)) return json{{number_key, "NaN"}};
  if (std::isinf(d)) return json{{number_key, d > 0 ? "Infinity" : "-Infinity"}};
  if (d == std::floor(d) && std::fabs(d) < 9e15 && !(d == 0 && std::signbit(d)))
    return static_cast<long long>(d);
  return d;
}

// The cell an object form stands for, or nothing when the object is not one of the forms.
std::optional<Cell> escaped_cell(const std::string& key, const std::string& value) {
  if (key == bytes_key) {
    std::string bytes;
    if (from_hex(value, bytes)) return Cell{std::move(bytes)};
  } else if (key == number_key) {
    if (value == "NaN") return Cell{std::nan("")};
    if (value == "Infinity") return Cell{HUGE_VAL};
    if (value == "-Infinity") return Cell{-HUGE_VAL};
  }
  return std::nullopt;
}

std::optional<Cell> json_cell(const json& j) {
  if (j.is_string()) return Cell{j.get<std::string>()};
  if (j.is_number()) return Cell{j.get<double>()};
  if (j.is_boolean()) return Cell{j.get<bool>() ? 1.0 : 0.0};
  if (j.is_object() && j.size() == 1 && j.begin().value().is_string())
    return escaped_cell(j.begin().key(), j.begin().value().get<std::string>());
  return std::nullopt;
}

std::string place(std::size_t row, std::size_t col) {
  return "row " + std::to_string(row) + " column " + std::to_string(col);
}

// Collects the cells of a table text as nlohmann's parser meets them. The top object's keys may
// come in any order; rows are kept as they are read, and the declared size is only checked
// against the limits, never allocated.
class TableReader : public json::json_sax_t {
 public:
  explicit TableReader(TableReadReport& report) : report_(report) {}

  bool null() override { return value(std::nullopt, "null"); }
  bool boolean(bool b) override { return value(Cell{b ? 1.0 : 0.0}, ""); }
  bool number_integer(number_integer_t v) override { return number(static_cast<double>(v), true); }
  bool number_unsigned(number_unsigned_t v) override {
    return number(static_cast<double>(v), true);
  }
  bool number_float(number_float_t v, const string_t&) override { return number(v, false); }
  bool string(string_t& s) override {
    if (skip_ == 0 && in_escape_) {
      escape_value_ = std::move(s);
      return true;
    }
    return value(Cell{std::move(s)}, "");
  }
  bool binary(binary_t&) override { return value(std::nullopt, "binary data"); }

  bool key(string_t& k) override {
    if (skip_ > 0) return true;
    if (in_escape_) {
      ++escape_keys_;
      escape_key_ = std::move(k);
    } else if (!in_cells_) {
      key_ = k == "width"    ? Key::width
             : k == "height" ? Key::height
             : k == "cells"  ? Key::cells
                             : Key::other;
      if (key_ == Key::other) other_keys_ = true;
    }
    return true;
  }

  bool start_object(std::size_t) override {
    if (skip_ > 0) return ++skip_, true;
    if (!top_open_ && !top_closed_) return top_open_ = true, true;
    if (in_escape_) return escape_bad_ = true, skip_ = 1, true;
    if (in_row_) {
      in_escape_ = true;
      escape_key_.clear();
      escape_value_.reset();
      escape_keys_ = 0;
      escape_bad_ = false;
      return true;
    }
    if (in_cells_) return bad_row("an object"), skip_ = 1, true;
    if (key_ != Key::other) return reject(top_key_name() + " is not " + top_key_kind());
    return skip_ = 1, true;
  }

  bool end_object() override {
    if (skip_ > 0) return --skip_, true;
    if (in_escape_) {
      in_escape_ = false;
      if (!escape_bad_ && escape_keys_ == 1 && escape_value_)
        if (auto c = escaped_cell(escape_key_, *escape_value_)) return add(std::move(*c));
      return bad_cell(escape_keys_ == 1 && escape_key_ == unreadable_key
                          ? "a text that cannot be read"
                          : "an object");
    }
    top_open_ = false;
    top_closed_ = true;
    return true;
  }

  bool start_array(std::size_t) override {
    if (skip_ > 0) return ++skip_, true;
    if (!top_open_) return reject("is not a table");
    if (in_escape_) return escape_bad_ = true, skip_ = 1, true;
    if (in_row_) {
      skip_ = 1;
      return bad_cell("a list");
    }
    if (in_cells_) {
      in_row_ = true;
      row_start_.push_back(cells_.size());
      return true;
    }
    if (key_ == Key::cells) {
      if (cells_seen_) return reject("has two lists of cells");
      in_cells_ = cells_seen_ = true;
      return true;
    }
    if (key_ != Key::other) return reject(top_key_name() + " is not a number");
    return skip_ = 1, true;
  }

  bool end_array() override {
    if (skip_ > 0) return --skip_, true;
    if (in_row_)
      in_row_ = false;
    else
      in_cells_ = false;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    error_at_ = position;
    return false;
  }

  // Whether the text stopped being readable (as opposed to being rejected or complete).
  bool broken() const { return error_at_ != std::string::npos; }
  std::size_t error_at() const { return error_at_; }
  const std::string& rejected() const { return rejected_; }
  bool complete() const { return top_closed_ && cells_seen_; }
  bool reached_cells() const { return cells_seen_; }
  // The top object holds keys besides "cells", "height" and "width".
  bool other_keys() const { return other_keys_; }

  // Builds the table from what was read; false when the rows read, filled out to the widest,
  // would exceed the limits.
  bool build(Table& out) {
    if (in_row_) {  // a row the text broke off in is dropped
      cells_.resize(row_start_.back());
      row_start_.pop_back();
      in_row_ = false;
    }
    std::size_t rows = row_start_.size();
    std::size_t width = declared_width_ > 0 ? static_cast<std::size_t>(declared_width_) : 0;
    for (std::size_t r = 0; r < rows; ++r) width = std::max(width, row_length(r));
    if (static_cast<long long>(rows) * static_cast<long long>(width) > table_max_cells) {
      rejected_ = "holds " + std::to_string(rows) + " rows of " + std::to_string(width) +
                  " columns, more than the " + std::to_string(table_max_cells) +
                  " cells a table may hold";
      return false;
    }
    if (declared_height_ >= 0 && static_cast<std::size_t>(declared_height_) != rows)
      report_.add("declares " + std::to_string(declared_height_) + " rows but holds " +
                  std::to_string(rows));
    Table t(static_cast<int>(width), static_cast<int>(rows));
    for (std::size_t r = 0; r < rows; ++r) {
      std::size_t n = row_length(r);
      if (n != width && !bad_rows_.count(r))
        report_.add("row " + std::to_string(r) + " has " + std::to_string(n) + " cells where " +
                    std::to_string(width) +
                    (declared_width_ >= 0 ? " are declared" : " are in others"));
      for (std::size_t c = 0; c < width; ++c)
        t.set(static_cast<int>(c), static_cast<int>(r),
              c < n ? std::move(cells_[row_start_[r] + c]) : Cell{std::string()});
    }
    out = std::move(t);
    return true;
  }

 private:
  enum class Key { other, width, height, cells };

  bool number(double v, bool whole) {
    if (skip_ == 0 && top_open_ && !in_cells_ && !in_escape_ &&
        (key_ == Key::width || key_ == Key::height))
      return declare(v, whole);
    return value(Cell{v}, "");
  }

  bool declare(double v, bool whole) {
    if (!whole || v < 0) return reject(top_key_name() + " is not a whole number of 0 or more");
    long long n = v > 1e12 ? 1'000'000'000'000LL : static_cast<long long>(v);
    (key_ == Key::width ? declared_width_ : declared_height_) = n;
    if (declared_width_ > table_max_width)
      return reject("declares " + std::to_string(declared_width_) + " columns, more than the " +
                    std::to_string(table_max_width) + " a table may have");
    if (declared_width_ >= 0 && declared_height_ >= 0 &&
        static_cast<double>(declared_width_) * static_cast<double>(declared_height_) >
            static_cast<double>(table_max_cells))
      return reject("declares " + std::to_string(declared_width_) + " columns and " +
                    std::to_string(declared_height_) + " rows, more than the " +
                    std::to_string(table_max_cells) + " cells a table may hold");
    return true;
  }

  // A scalar value: a cell inside a row, a malformed row inside the cells, or a value of the top
  // object. `c` is empty for a value that is no cell, `what` names it.
  bool value(std::optional<Cell> c, const char* what) {
    if (skip_ > 0) return true;
    if (in_escape_) return escape_bad_ = true, true;
    if (in_row_) return c ? add(std::move(*c)) : bad_cell(what);
    if (in_cells_) return bad_row(c ? "a single value" : what), true;
    if (!top_open_) return reject("is not a table");
    if (key_ == Key::cells) return reject("cells is not a list");
    if (key_ != Key::other) return reject(top_key_name() + " is not a number");
    return true;
  }

  bool add(Cell c) {
    cells_.push_back(std::move(c));
    if (static_cast<long long>(cells_.size()) > table_max_cells)
      return reject("holds more than the " + std::to_string(table_max_cells) +
                    " cells a table may hold");
    if (row_length(row_start_.size() - 1) > static_cast<std::size_t>(table_max_width))
      return reject("has a row of more than " + std::to_string(table_max_width) + " cells");
    return true;
  }

  bool bad_cell(const char* what) {
    report_.add(place(row_start_.size() - 1, row_length(row_start_.size() - 1)) + " is " + what +
                ", read as an empty text");
    return add(Cell{std::string()});
  }

  void bad_row(const char* what) {
    report_.add("row " + std::to_string(row_start_.size()) + " is " + what +
                ", not a list of cells; its cells read as empty texts");
    bad_rows_.insert(row_start_.size());
    row_start_.push_back(cells_.size());
  }

  bool reject(std::string why) {
    if (rejected_.empty()) rejected_ = std::move(why);
    return false;
  }

  std::size_t row_length(std::size_t r) const {
    std::size_t end = r + 1 < row_start_.size() ? row_start_[r + 1] : cells_.size();
    return end - row_start_[r];
  }

  std::string top_key_name() const {
    return key_ == Key::width ? "width" : key_ == Key::height ? "height" : "cells";
  }
  std::string top_key_kind() const { return key_ == Key::cells ? "a list" : "a number"; }

  TableReadReport& report_;
  bool top_open_ = false, top_closed_ = false;
  Key key_ = Key::other;
  bool cells_seen_ = false, in_cells_ = false, in_row_ = false, other_keys_ = false;
  int skip_ = 0;  // nesting depth of a value being passed over
  bool in_escape_ = false, escape_bad_ = false;
  int escape_keys_ = 0;
  std::string escape_key_;
  std::optional<std::string> escape_value_;
  long long declared_width_ = -1, declared_height_ = -1;
  std::vector<Cell> cells_;
  std::vector<std::size_t> row_start_;
  std::set<std::size_t> bad_rows_;
  std::string rejected_;
  std::size_t error_at_ = std::string::npos;
};

// Replaces every string that JSON readers refuse (a lone surrogate escape, bytes that are not
// UTF-8, a raw control character) with the mark of an unreadable text, so that the rest of the
// table can still be read. Returns false when there was no such string.
bool mend_unreadable_texts(const std::string& text, std::string& out) {
  bool mended = false;
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    std::size_t j = i + 1;
    bool suspect = false;
    while (j < text.size() && text[j] != '"') {
      auto b = static_cast<unsigned char>(text[j]);
      if (b == '\\') {
        suspect = true;
        ++j;
      } else if (b < 0x20 || b >= 0x80) {
        suspect = true;
      }
      ++j;
    }
    if (j >= text.size()) {  // the text breaks off inside this string
      out.append(text, i, std::string::npos);
      break;
    }
    std::string_view token(text.data() + i, j + 1 - i);
    if (suspect && !json::accept(token)) {
      out += "{\"";
      out += unreadable_key;
      out += "\":null}";
      mended = true;
    } else {
      out += token;
    }
    i = j + 1;
  }
  return mended;
}

// The text of each row of a table text whose top object holds only "cells", "height" and
// "width": the lists at the third level of nesting, which there are the rows of "cells", each as
// the text stands.
std::vector<SharedText> row_texts(std::string_view text) {
  std::vector<SharedText> out;
  int depth = 0;
  std::size_t row_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':  // to the closing quote: one not escaped by an odd run of backslashes
        for (;;) {
          const void* q = std::memchr(text.data() + i + 1, '"', text.size() - i - 1);
          if (!q) return {};
          i = static_cast<std::size_t>(static_cast<const char*>(q) - text.data());
          std::size_t slashes = 0;
          while (text[i - 1 - slashes] == '\\') ++slashes;
          if (slashes % 2 == 0) break;
        }
        break;
      case '[':
      case '{':
        if (depth++ == 2 && text[i] == '[') row_start = i;
        break;
      case ']':
      case '}':
        if (--depth == 2 && text[i] == ']')
          out.push_back(
              std::make_shared<const std::string>(text.substr(row_start, i + 1 - row_start)));
        break;
      default: break;
    }
  }
  return out;
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool threads_available = false;  // a browser build without threads
#else
constexpr bool threads_available = true;
#endif

// Finds the rows' texts of a large table on a thread of its own while the caller reads the
// cells; where no thread can be started it finds them when asked.
class RowTexts {
 public:
  explicit RowTexts(std::string_view text) : text_(text) {
    if (text.size() < (1u << 20) || !threads_available) return;
    try {
      thread_ = std::thread([this] { rows_ = row_texts(text_); });
    } catch (const std::system_error&) {
    }
  }
  ~RowTexts() {
    if (thread_.joinable()) thread_.join();
  }
  std::vector<SharedText> take() {
    if (thread_.joinable())
      thread_.join();
    else
      rows_ = row_texts(text_);
    return std::move(rows_);
  }

 private:
  std::string_view text_;
  std::vector<SharedText> rows_;
  std::thread thread_;
};

// One pass of the reader over a text. Returns false when the text is no table; `broke` tells
// whether the parser stopped at something that is not JSON.
bool read_pass(const std::string& text, Table& out, TableReadReport& report, bool& broke) {
  TableReader reader(report);
  json::sax_parse(text, &reader);
  broke = reader.broken();
  auto fail = [&](std::string why) {
    report = TableReadReport{};
    report.add(std::move(why));
    return false;
  };
  if (!reader.rejected().empty()) return fail(reader.rejected());
  if (reader.broken() && !reader.reached_cells())
    return fail("is not a table (unreadable at byte " + std::to_string(reader.error_at()) + ")");
  if (!reader.broken() && !reader.complete()) return fail("is not a table (it has no cells)");
  if (!reader.build(out)) return fail(reader.rejected());
  if (reader.broken())
    report.add("breaks off at byte " + std::to_string(reader.error_at()) + "; the " +
               std::to_string(out.height()) + " complete rows before it are kept");
  // A table read as it stands keeps its rows' texts for its next write.
  if (report.empty() && !reader.other_keys()) out.keep_row_texts(row_texts(text));
  return true;
}

}  // namespace

const SharedText& Table::row_text(int row) const {
  SharedText& text = row_text_[static_cast<std::size_t>(row)];
  if (!text) {
    json cells = json::array();
    for (int c = 0; c < width_; ++c) cells.push_back(cell_json(get(c, row)));
    text = std::make_shared<const std::string>(cells.dump());
  }
  return text;
}

bool Table::write_ahead(std::chrono::steady_clock::duration budget) const {
  auto until = std::chrono::steady_clock::now() + budget;
  row_text_.resize(static_cast<std::size_t>(height_));
  std::size_t rows = row_text_.size();
  int written = 0;
  for (std::size_t n = 0; n < rows; ++n) {
    std::size_t r = (ahead_from_ + n) % rows;
    if (row_text_[r]) continue;
    row_text(static_cast<int>(r));
    // The clock is read every few rows: a row takes microseconds.
    if (++written % 16 == 0 && std::chrono::steady_clock::now() > until) {
      ahead_from_ = r + 1;
      return true;
    }
  }
  ahead_from_ = 0;
  return false;
}

void table_write_parts(const Table& t, TextParts& out) {
  // Written in the same form as a whole-table dump: {"cells":[...],"height":H,"width":W}.
  static const SharedText head = std::make_shared<const std::string>("{\"cells\":[");
  static const SharedText comma = std::make_shared<const std::string>(",");
  t.row_text_.resize(static_cast<std::size_t>(t.height()));
  out.reserve(out.size() + 2 * static_cast<std::size_t>(t.height()) + 2);
  out.push_back(head);
  for (int r = 0; r < t.height(); ++r) {
    if (r) out.push_back(comma);
    out.push_back(t.row_text(r));
  }
  out.push_back(std::make_shared<const std::string>("],\"height\":" + std::to_string(t.height()) +
                                                    ",\"width\":" + std::to_string(t.width()) +
                                                    "}"));
}

std::string table_write(const Table& t) {
  TextParts parts;
  table_write_parts(t, parts);
  return parts_joined(parts);
}

bool table_read(const std::string& text, Table& out, TableReadReport* report) {
  int width = 0, height = 0;
  std::vector<Cell> cells;
  RowTexts rows(text);
  if (table_read_plain(text, width, height, cells)) {
    if (report) *report = TableReadReport{};
    out = Table::from_cells(width, height, std::move(cells));
    out.keep_row_texts(rows.take());
    return true;
  }
  return table_read_full(text, out, report);
}

bool table_read_full(const std::string& text, Table& out, TableReadReport* report) {
  TableReadReport local;
  TableReadReport& r = report ? *report : local;
  r = TableReadReport{};
  Table first;
  bool broke = false;
  bool ok = read_pass(text, first, r, broke);
  // A string no reader accepts stops the parser where it stands; without such strings the rest
  // of the table may be whole.
  std::string mended;
  if (broke && mend_unreadable_texts(text, mended)) {
    TableReadReport second_report;
    Table second;
    if (read_pass(mended, second, second_report, broke)) {
      r = std::move(second_report);
      out = std::move(second);
      return true;
    }
  }
  if (ok) out = std::move(first);
  return ok;
}

std::string map_write(const KeyValueMap& m) {
  json j = json::object();
  for (auto& [k, v] : m) j[k] = cell_json(v);
  // Keys cannot take the escaped form; the app's maps have fixed ASCII keys.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool map_read(const std::string& text, KeyValueMap& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  KeyValueMap m;
  for (auto& [k, v] : j.items()) {
    auto c = json_cell(v);
    if (!c) return false;
    m[k] = std::move(*c);
  }
  out = std::move(m);
  return true;
}
