/*
 * Splits comma-separated text into records and fields in one forward pass over the bytes, and
 * stops at the first fault. csv_parse runs a CsvParser, which reads one record at a time and picks
 * the quoted or the plain reader by a field's first byte. Both readers stop on the comma, line
 * break or end of text behind the field, and read_record decides from that whether another field
 * follows. Position and line count are shared state, so a step over a line break has to go through
 * skip_line_end.
 */
#include "csv_reader.h"

#include <utf8proc.h>

#include <algorithm>

bool is_utf8(const std::string& text) {
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    // The count is the byte length of the next character, or negative for a malformed sequence, so
    // a count that is not positive must end the loop. Empty text passes.
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0 || cp == 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

bool CsvRecord::blank() const {
  return std::all_of(fields.begin(), fields.end(),
                     [](const CsvField& f) { return f.text.empty(); });
}

namespace {

// Walks the text once, keeping the line count in step with every line break it passes, inside
// quotes or not.
class CsvParser {
 public:
  CsvParser(const std::string& text, std::vector<CsvRecord>& out, CsvFault& fault)
      : text_(text), out_(out), fault_(fault) {}

  bool run() {
    if (text_.rfind("\xEF\xBB\xBF", 0) == 0) pos_ = 3;
    // A break at the end of the last line starts no further record: "a\n" gives one record and
    // empty text none. An empty line between others gives a record with one empty field.
    while (pos_ < text_.size()) {
      if (!read_record()) return false;
    }
    return true;
  }

 private:
  const std::string& text_;
  std::vector<CsvRecord>& out_;
  CsvFault& fault_;
  std::size_t pos_ = 0;
  int line_ = 1;

  bool fail(int line, int column, std::string message) {
    fault_ = {line, column, std::move(message)};
    return false;
  }

  bool at_line_end() const { return text_[pos_] == '\n' || text_[pos_] == '\r'; }

  // Consumes one line break (CRLF, LF or a lone CR) and counts it.
  void skip_line_end() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }

  bool read_record() {
    CsvRecord record;
    record.line = line_;
    for (;;) {
      CsvField field;
      // Taken before reading, because a quoted field may run over several lines.
      field.line = line_;
      int column = static_cast<int>(record.fields.size()) + 1;
      bool ok = pos_ < text_.size() && text_[pos_] == '"' ? read_quoted(field.text, column)
                                                          : read_plain(field.text, column);
      if (!ok) return false;
      if (!is_utf8(field.text))
        return fail(field.line, column,
                    "the text is not UTF-8; save the spreadsheet as \"CSV UTF-8\"");
      record.fields.push_back(std::move(field));
      // Tested after the field is stored, so "a," at the end of the text gives two fields, the
      // second empty.
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      skip_line_end();
      break;
    }
    out_.push_back(std::move(record));
    return true;
  }

  bool read_plain(std::string& field, int column) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !at_line_end()) {
      if (text_[pos_] == '"')
        return fail(line_, column,
                    "a double quote inside a field that does not start with one; put the whole "
                    "field in double quotes and double the quote");
      ++pos_;
    }
    field.assign(text_, start, pos_ - start);
    return true;
  }

  bool read_quoted(std::string& field, int column) {
    int start_line = line_;
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size())
        return fail(start_line, column, "a quoted field is not closed by a double quote");
      char c = text_[pos_];
      if (c == '"') {
        // Two quotes in a row stand for one: "b""c" in quotes becomes b"c. A single quote ends the
        // field.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      if (c == '\r' || c == '\n') {
        // Line breaks inside a field are kept as LF, whatever the file's line ends are.
        skip_line_end();
        field += '\n';
        continue;
      }
      field += c;
      ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] != ',' && !at_line_end())
      return fail(line_, column, "text follows the closing double quote of a field");
    return true;
  }
};

}  // namespace

// Records are appended to whatever `out` already holds.
bool csv_parse(const std::string& text, std::vector<CsvRecord>& out, CsvFault& fault) {
  return CsvParser(text, out, fault).run();
}
