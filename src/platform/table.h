#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// One cell of a table: a number or a text, kept apart through serialisation.
using Cell = std::variant<double, std::string>;

inline bool cell_is_number(const Cell& c) { return std::holds_alternative<double>(c); }
inline bool cell_is_text(const Cell& c) { return std::holds_alternative<std::string>(c); }
// The cell as text: a text as it is, a number in its shortest decimal form ("3", "0.5").
std::string cell_text(const Cell& c);
// The cell as a number: a number as it is, a text parsed as a number (0 when it is none).
double cell_number(const Cell& c);
std::string number_text(double v);

// A text that the table or key file which made it shares with writers that hold it after the
// owner changed: it never changes once made.
using SharedText = std::shared_ptr<const std::string>;
// A whole text as its parts in order, for a writer that writes them one after another.
using TextParts = std::vector<SharedText>;
std::size_t parts_size(const TextParts& parts);
std::string parts_joined(const TextParts& parts);

// A rectangular table of cells addressed as (column, row). Reading outside it gives the number 0,
// writing outside it is ignored, as a grid of fixed size does.
class Table {
 public:
  Table() = default;
  Table(int width, int height) { resize(width, height); }
  // A table of these cells, row-major (`width * height` of them).
  static Table from_cells(int width, int height, std::vector<Cell> cells);
  // The written form of each row (a JSON list of its cells, as read), used by the next writes
  // for as long as the row does not change; ignored unless there is one for every row.
  void keep_row_texts(std::vector<SharedText> texts);

  int width() const { return width_; }
  int height() const { return height_; }
  void resize(int width, int height);
  void clear() { resize(width_, 0); }

  const Cell& get(int col, int row) const;
  void set(int col, int row, Cell value);
  std::string text(int col, int row) const { return cell_text(get(col, row)); }
  double number(int col, int row) const { return cell_number(get(col, row)); }

  // Makes the written form of rows that changed since their last write, until `budget` has
  // passed: the next save's work done ahead, a little each frame, so that a change to most rows
  // (a search's flags) does not cost the frame that saves them tens of milliseconds. Whether
  // rows were left to make.
  bool write_ahead(std::chrono::steady_clock::duration budget) const;

  // A stamp that changes with every change to the table and is never shared by two different
  // states of any tables: equal stamps mean equal contents.
  unsigned long long revision() const { return revision_; }

  bool operator==(const Table& o) const {
    return width_ == o.width_ && height_ == o.height_ && cells_ == o.cells_;
  }

 private:
  friend void table_write_parts(const Table& t, TextParts& out);
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;  // row-major
  unsigned long long revision_ = 0;
  void changed();
  const SharedText& row_text(int row) const;
  // The written form of each row, kept until the row changes: a save after one change
  // re-encodes one row, not the whole catalogue.
  mutable std::vector<SharedText> row_text_;
  mutable std::size_t ahead_from_ = 0;  // where `write_ahead` goes on
};

// A key-value map of the same cells (the PIN record).
using KeyValueMap = std::map<std::string, Cell>;

// What reading a table text found wrong and mended, for the log: the first problems, each
// naming its row and column, and how many there were in all.
struct TableReadReport {
  static constexpr std::size_t listed = 5;
  std::vector<std::string> problems;  // the first `listed`
  std::size_t total = 0;
  void add(std::string problem);
  bool empty() const { return total == 0; }
  // "row 2 column 5 is null; row 7 has 3 cells where 11 are declared; and 4 more".
  std::string summary() const;
};

// The largest table a text may hold. A text that declares or holds more is rejected before
// anything of that size is allocated.
constexpr int table_max_width = 1000;
constexpr long long table_max_cells = 2'000'000;

// The one text form of tables and maps, used by the store, the map pack descriptor and the
// Do-Not-Call lists. Every cell the table can hold comes back as it was written: any number
// (also NaN and the infinities) and any text (also bytes that are not UTF-8).
std::string table_write(const Table& t);
// The same text as parts appended to `out`: the rows' parts are the table's own, shared, so that
// a writer holds them without a copy while the table changes.
void table_write_parts(const Table& t, TextParts& out);
// Reads what can be read: a cell that is neither a number nor a text becomes the empty text, a
// short row is filled with empty texts, and a text that breaks off keeps its complete rows; each
// such repair is reported. Returns false, and leaves the target untouched, only for a text that
// is not a table at all or is over the limits above; the report then says why.
bool table_read(const std::string& text, Table& out, TableReadReport* report = nullptr);
std::string map_write(const KeyValueMap& m);
bool map_read(const std::string& text, KeyValueMap& out);
