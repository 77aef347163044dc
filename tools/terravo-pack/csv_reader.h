#pragma once
#include <string>
#include <vector>

// Comma-separated text as spreadsheet programs write it: fields in double quotes may hold commas,
// doubled quotes and line breaks; lines end in CRLF or LF; a UTF-8 byte order mark is skipped.
// Every field remembers the line it starts on, so that messages can point at it.
struct CsvField {
  std::string text;
  int line = 0;
};

struct CsvRecord {
  int line = 0;  // the line the record starts on, from 1
  std::vector<CsvField> fields;
  bool blank() const;  // no field holds anything
};

struct CsvFault {
  int line = 0;
  int column = 0;  // from 1
  std::string message;
};

// Valid UTF-8 without NUL characters.
bool is_utf8(const std::string& text);

// Parses the whole text. On a malformed text returns false and says where in `fault`; the records
// read so far stay in `out`.
bool csv_parse(const std::string& text, std::vector<CsvRecord>& out, CsvFault& fault);
