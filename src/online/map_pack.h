#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../core/pack_archive.h"
#include "../platform/archive.h"
#include "../platform/table.h"

// Reading a map pack as the download screen receives it: the descriptor's answer and keys, the
// pack's password, and which of the archive's files become maps.

// A descriptor request answered with "-1" or "0": the server holds no descriptor there.
bool descriptor_is_none(const std::string& body);

// A number or a text of the descriptor; 0 or "" when the key is missing.
double descriptor_number(const KeyValueMap& d, const std::string& key);
std::string descriptor_text(const KeyValueMap& d, const std::string& key);

// The archive's size in bytes as a download expects it, from the descriptor's "zipFileSize" in
// kilobytes; -1 (not known) for 1 or less, or for a number no count of bytes can hold (nan,
// infinite, beyond 64 bits), which a descriptor from any web server may hold.
std::int64_t expected_archive_bytes(double kilobytes);

// The descriptor's catalogue ("trvo_dsGridToRead") and section table ("sectionGrid"). False
// when either is missing or is no table.
bool read_descriptor_tables(const KeyValueMap& d, Table& catalogue, Table& sections);

// Whether the typed text is the pack's password. The descriptor holds a hash made by the pack
// tool, or (packs made by other means) the password itself, compared exactly.
bool pack_password_matches(const std::string& stored, const std::string& typed);
