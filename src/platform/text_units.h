#pragma once
#include <string>
#include <vector>

// Text is counted as the user sees it: one unit per grapheme cluster (an emoji, or a letter with
// its combining marks, is one), found with utf8proc.
namespace text_units {
// Byte offsets of every unit boundary, from 0 to text.size() inclusive.
std::vector<std::size_t> boundaries(const std::string& text);
std::size_t count(const std::string& text);
// Byte offset of unit position p (clamped to the text).
std::size_t byte_offset(const std::string& text, std::size_t p);
std::size_t prev_boundary(const std::string& text, std::size_t byte);
// Units [from, to) as text.
std::string substr(const std::string& text, std::size_t from, std::size_t to);
// Lower case letter by letter (no case folding: "ß" stays "ß").
std::string lower(const std::string& text);
// The last unit of the text ("" for an empty text).
std::string last_unit(const std::string& text);
// Whether a unit is shown as a colour emoji: a pictograph or flag letter of the emoji blocks, or
// a pictograph asking for emoji presentation (U+FE0F). Signs such as "©" stay text.
bool is_emoji(const std::string& unit);
}  // namespace text_units
