#pragma once
#include <string>
#include <vector>

#include "../platform/table.h"

// Store writes that a frame collects and that are written together, in one atomic save of the
// settings store, once the frame's work is over: several writes cost one save, and the save only
// hands the store's bytes to the store writer, so that a tap or a swipe never waits for the disk.
class FrameEndSave {
 public:
  // Writes one key (as a number when it is one, else as a text).
  void key(const std::string& section, const std::string& key, const Cell& value);
  // Saves the catalogue `catalogue` as it is at the end of the frame.
  void catalogue() { catalogue_ = true; }
  bool pending() const { return catalogue_ || !keys_.empty(); }
  // Saves what was collected (handed to the store writer); nothing when nothing was.
  void flush();

 private:
  struct Key {
    std::string section, key;
    Cell value;
  };
  std::vector<Key> keys_;
  bool catalogue_ = false;
};
