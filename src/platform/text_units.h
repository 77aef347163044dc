#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Text is counted as the user sees it: one unit per grapheme cluster (an emoji, or a letter with
// its combining marks, is one), found with utf8proc.
namespace text_units {
// Byte offsets of every unit boundary, from 0 to text.size() inclusive.
std::vector<std::size_t> boundaries(const std::string& text);
std::size_t count(const std::string& text);
// Byte offset of unit position p (clamped to the text).
std::size_t byte_offset(const std::string& text, std::size_t p);
// The last unit boundary before a byte offset (0 when there is none).
std::size_t prev_boundary(const std::string& text, std::size_t byte);
// The byte length of the longest prefix, cut at a unit boundary (`bounds` are the text's
// boundaries), whose `width` is at most `limit`. The width of a prefix is taken to grow with its
// length; about two logarithms of the fitting length's units are measured.
std::size_t fitting_prefix(const std::string& text, const std::vector<std::size_t>& bounds,
                           double limit, const std::function<double(std::string_view)>& width);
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
