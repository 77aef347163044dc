/*
 * Holds at most one pending entry per section and key, so a key set several times between two
 * flushes is saved once, with its last value.
 */
#include "frame_end_save.h"

#include "app.h"
#include "catalogue.h"
#include "store.h"

void FrameEndSave::key(const std::string& section, const std::string& key, const Cell& value) {
  for (auto& k : keys_)
    if (k.section == section && k.key == key) {
      k.value = value;
      return;
    }
  keys_.push_back(Key{section, key, value});
}

void FrameEndSave::flush() {
  if (!pending()) return;
  KeyFile& kf = store_open();
  for (auto& k : keys_) {
    if (auto* d = std::get_if<double>(&k.value))
      kf.write_real(k.section, k.key, *d);
    else
      kf.write_string(k.section, k.key, std::get<std::string>(k.value));
  }
  // Goes into the same open store, so one close saves both.
  if (catalogue_) write_catalogue(kf);
  keys_.clear();
  catalogue_ = false;
  store_close(kf);
}
