#pragma once
#include <memory>
#include <string>
#include <system_error>

#include "table.h"

// The INI key-file service: open a file by path, read numbers and texts with a default, write
// them, and close, which writes the file back. Closing writes atomically: the new text goes to a
// temporary file that is synced and then renamed over the old one.
class KeyFile {
 public:
  virtual ~KeyFile() = default;
  virtual bool exists(const std::string& section, const std::string& key) const = 0;
  virtual double read_real(const std::string& section, const std::string& key,
                           double def) const = 0;
  virtual std::string read_string(const std::string& section, const std::string& key,
                                  const std::string& def) const = 0;
  virtual void write_real(const std::string& section, const std::string& key, double v) = 0;
  virtual void write_string(const std::string& section, const std::string& key,
                            const std::string& v) = 0;
  // Reads a text as `read_string` does; a large one (a stored table's) the key file may hand over
  // instead of copying it, its value then empty until the key is written again. For a caller
  // that writes the key back in a form of its own at once.
  virtual std::string take_string(const std::string& section, const std::string& key,
                                  const std::string& def) {
    return read_string(section, key, def);
  }
  // Writes a table's text, as `write_string(section, key, table_write(t))` does; a key file may
  // keep the table's own shared row texts instead of a copy of them.
  virtual void write_table(const std::string& section, const std::string& key, const Table& t) {
    write_string(section, key, table_write(t));
  }
  // Writes the file back when something changed. Returns false, with the cause in `ec`, when the
  // write failed; the changes then stay pending, so that the next close writes them again.
  virtual bool close(std::error_code& ec) = 0;
  bool close() {
    std::error_code ec;
    return close(ec);
  }
  // Whether changes wait to be written.
  virtual bool unsaved() const = 0;
  // The whole file as it would be written.
  virtual std::string text() const = 0;
  // The whole file as it would be written, into `out` (whose memory is reused), for a writer of
  // its own that writes it elsewhere (on another thread): from now on the changes count as
  // written, until `mark_unsaved` says that writing them failed.
  virtual void take_text(std::string& out) = 0;
  // The same as parts, which may be shared with the key file and its tables: they never change,
  // so another thread may write them while the key file changes.
  virtual void take_text(TextParts& out) {
    std::string text;
    take_text(text);
    out.push_back(std::make_shared<const std::string>(std::move(text)));
  }
  virtual void mark_unsaved() = 0;
};

// Opens (or starts empty, when the file is missing or unreadable) the key file at a file-system
// path. `loaded` tells whether an existing file was read.
std::unique_ptr<KeyFile> key_file_open(const std::string& fs_path, bool* loaded = nullptr);
// Starts an empty key file that closing writes to the path, replacing what is there.
std::unique_ptr<KeyFile> key_file_new(const std::string& fs_path);
// A key file read from text already in hand (the file's bytes), written back to the path.
std::unique_ptr<KeyFile> key_file_from_text(const std::string& fs_path, const std::string& text);
// The same, taking the text apart: its largest value keeps the text's memory, uncopied.
std::unique_ptr<KeyFile> key_file_from_text(const std::string& fs_path, std::string&& text);
