#pragma once
#include <string>

// The PIN record: the global map `settings.pin_record` whose entry "PIN" holds the PIN in hashed
// form, stored under "PIN" in the settings store together with "have_set_PIN". The digits
// themselves are never kept, shown or logged.

// Hashes the digits into the record, sets `settings.pin_is_set` and stores both. Returns false,
// with the record and the store as they were, when hashing or writing the store failed.
bool pin_record_save(const std::string& digits);

// Whether the digits are the stored PIN. The entry may be hashed, or a number (the digits read as
// a decimal number, so that leading zeros are lost); a number that matches is rewritten hashed.
bool pin_record_matches(const std::string& digits);
