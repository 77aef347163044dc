#include "pin_record.h"

#include <algorithm>
#include <cctype>

#include "../core/app.h"
#include "../core/store.h"
#include "../platform/password_hash.h"

namespace {

bool all_digits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The entry as the number the numeric form holds, or -1 when it holds none.
double numeric_entry(const Cell& entry) {
  if (const double* d = std::get_if<double>(&entry)) return *d;
  const std::string& text = std::get<std::string>(entry);
  return all_digits(text) ? std::stod(text) : -1;
}

// Writes the record and `settings.pin_is_set` in one store write, and waits for it: the PIN screen
// tells the user when the new PIN could not be saved.
bool store_record(const KeyValueMap& record, int have_set) {
  KeyFile& kf = store_open();
  kf.write_real("data", "have_set_PIN", have_set);
  kf.write_string("data", "PIN", map_write(record));
  return store_close_and_wait(kf);
}

}  // namespace

bool pin_record_save(const std::string& digits) {
  App& a = app();
  std::string hashed = password::hash(digits);
  if (hashed.empty()) {
    log_line("The PIN could not be hashed; nothing was saved");
    return false;
  }
  KeyValueMap record = a.settings.pin_record;
  record["PIN"] = hashed;
  if (!store_record(record, 1)) {
    // The file kept its old text, but the store as the app holds it would carry the new record
    // into the next write of any key: it is put back.
    store_record(a.settings.pin_record, a.settings.pin_is_set);
    return false;
  }
  a.settings.pin_record = record;
  a.settings.pin_is_set = 1;
  log_line("PIN saved");
  return true;
}

bool pin_record_matches(const std::string& digits) {
  App& a = app();
  if (!all_digits(digits)) return false;
  auto it = a.settings.pin_record.find("PIN");
  if (it == a.settings.pin_record.end()) return false;
  if (const std::string* text = std::get_if<std::string>(&it->second);
      text && password::is_hash(*text))
    return password::verify(*text, digits);
  double number = numeric_entry(it->second);
  if (number < 0 || number != std::stod(digits)) return false;
  std::string hashed = password::hash(digits);
  if (hashed.empty()) {
    log_line("The PIN could not be hashed; it stays in its old form");
    return true;
  }
  KeyValueMap record = a.settings.pin_record;
  record["PIN"] = hashed;
  if (store_record(record, a.settings.pin_is_set)) {
    a.settings.pin_record = record;
    log_line("PIN record rewritten in hashed form");
  }
  return true;
}
