// Cleaning of entry names; pure text work, used by the extractor before it writes anything.
#include "entry_name.h"

namespace archive {

namespace {
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Takes "C:" and also "C:maps", since the first two characters alone decide.
bool is_drive(std::string_view part) {
  if (part.size() < 2 || part[1] != ':') return false;
  char c = part[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

// Splits at either separator and rebuilds the path from the parts it keeps, so "a\b//./c/" gives
// "a/b/c" with is_dir set. A refusal returns at once, and `path` may then hold the parts before
// it.
EntryName clean_entry_name(std::string_view stored) {
  EntryName out;
  if (!stored.empty() && is_separator(stored.front())) {
    out.problem = EntryName::Problem::leaves_folder;
    return out;
  }
  out.is_dir = !stored.empty() && is_separator(stored.back());
  std::size_t start = 0;
  bool first = true;
  // `<=` also visits the empty part after a trailing separator, which is dropped like other empty
  // parts.
  while (start <= stored.size()) {
    std::size_t end = start;
    while (end < stored.size() && !is_separator(stored[end])) ++end;
    std::string_view part = stored.substr(start, end - start);
    if (part == ".." || (first && is_drive(part))) {
      out.problem = EntryName::Problem::leaves_folder;
      return out;
    }
    if (!part.empty() && part != ".") {
      if (!out.path.empty()) out.path += '/';
      out.path += part;
    }
    first = false;
    start = end + 1;
  }
  if (out.path.empty()) out.problem = EntryName::Problem::empty;
  return out;
}

std::string shown_entry_name(std::string_view stored) {
  constexpr std::size_t max_bytes = 60;
  std::string out;
  for (char c : stored) {
    unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (out.size() <= max_bytes) return out;
  // out[cut] is the first byte to drop. With a two-byte character at 59 and 60, the cut moves back
  // to 59.
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  return out.substr(0, cut) + "...";
}

}  // namespace archive
