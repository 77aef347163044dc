/*
 * Turns a descriptor's loosely typed keys into numbers, texts and tables, with a fixed result for
 * missing ones, and compares the pack's password.
 */
#include "map_pack.h"

#include <algorithm>

#include "../platform/ascii_text.h"
#include "../platform/password_hash.h"

bool descriptor_is_none(const std::string& body) {
  std::string t = trim_space(body);
  return t == "-1" || t == "0";
}

double descriptor_number(const KeyValueMap& d, const std::string& key) {
  auto it = d.find(key);
  return it == d.end() ? 0 : cell_number(it->second);
}

std::string descriptor_text(const KeyValueMap& d, const std::string& key) {
  auto it = d.find(key);
  return it == d.end() ? std::string() : cell_text(it->second);
}

std::int64_t expected_archive_bytes(double kilobytes) {
  // Written as a negation so that nan, which fails both comparisons, also ends in -1. The upper
  // limit keeps the product below 9e18, inside a signed 64-bit number.
  if (!(kilobytes > 1 && kilobytes < 9e15)) return -1;
  return static_cast<std::int64_t>(kilobytes * 1000);
}

bool read_descriptor_tables(const KeyValueMap& d, Table& catalogue, Table& sections) {
  auto grid = d.find("trvo_dsGridToRead");
  auto sect = d.find("sectionGrid");
  if (grid == d.end() || sect == d.end() || !cell_is_text(grid->second) ||
      !cell_is_text(sect->second))
    return false;
  // Both tables are read into locals first, so the caller's tables stay untouched when either
  // fails.
  Table g, s;
  if (!table_read(std::get<std::string>(grid->second), g) ||
      !table_read(std::get<std::string>(sect->second), s))
    return false;
  catalogue = std::move(g);
  sections = std::move(s);
  // Callers can count on two columns, whatever width the descriptor's table had.
  if (sections.width() != 2) sections.resize(2, sections.height());
  return true;
}

bool pack_password_matches(const std::string& stored, const std::string& typed) {
  // The stored text's own form decides: a hash is verified, so typing the hash itself does not
  // match.
  if (password::is_hash(stored)) return password::verify(stored, typed);
  return stored == typed;
}
