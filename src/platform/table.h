#pragma once
#include <map>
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

// A rectangular table of cells addressed as (column, row). Reading outside it gives the number 0,
// writing outside it is ignored, as a grid of fixed size does.
class Table {
 public:
  Table() = default;
  Table(int width, int height) { resize(width, height); }

  int width() const { return width_; }
  int height() const { return height_; }
  void resize(int width, int height);
  void clear() { resize(width_, 0); }

  const Cell& get(int col, int row) const;
  void set(int col, int row, Cell value);
  std::string text(int col, int row) const { return cell_text(get(col, row)); }
  double number(int col, int row) const { return cell_number(get(col, row)); }

  // A stamp that changes with every change to the table and is never shared by two different
  // states of any tables: equal stamps mean equal contents.
  unsigned long long revision() const { return revision_; }

  bool operator==(const Table& o) const {
    return width_ == o.width_ && height_ == o.height_ && cells_ == o.cells_;
  }

 private:
  friend std::string table_write(const Table& t);
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;  // row-major
  unsigned long long revision_ = 0;
  void changed();
  // The written form of each row, kept until the row changes: a save after one change
  // re-encodes one row, not the whole catalogue.
  mutable std::vector<std::string> row_text_;
};

// A key-value map of the same cells (the PIN record).
using KeyValueMap = std::map<std::string, Cell>;

// The one text form of tables and maps, used by the store, the map pack descriptor and the
// Do-Not-Call lists. Reading returns false, and leaves the target untouched, on any text that is
// not a table (or map) in that form.
std::string table_write(const Table& t);
bool table_read(const std::string& text, Table& out);
std::string map_write(const KeyValueMap& m);
bool map_read(const std::string& text, KeyValueMap& out);
