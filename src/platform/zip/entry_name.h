#pragma once
#include <string>
#include <string_view>

// Names of archive entries turned into relative paths that stay inside the folder they are
// unpacked into, whatever the archive's author wrote.
namespace archive {

struct EntryName {
  enum class Problem { none, leaves_folder, empty };
  std::string path;  // parts joined by "/", never starting or ending with one
  bool is_dir = false;
  Problem problem = Problem::none;
};

// Both "/" and "\" separate parts, because archives made on Windows use either and a "\" that is
// kept in a name would become a separator wherever the name reaches Windows. Empty and "." parts
// are dropped; "..", a leading separator and a drive ("C:") are refused.
EntryName clean_entry_name(std::string_view stored);

// A stored name as it can be shown in a message: control characters replaced, cut to a length
// that fits a dialog line without splitting a UTF-8 sequence.
std::string shown_entry_name(std::string_view stored);

}  // namespace archive
