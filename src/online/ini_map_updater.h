#pragma once
#include <string>

#include "../core/world.h"

// The map pack updater. Until it is built it only holds what the dialog answers reach: the
// pack's password and whether it was given, and its timers 1 (fade out and end), 2 (password
// check before the update) and 5 (start of the update).
class ini_mapUpdater : public Component {
 public:
  void timer(int n) override;
  // The answers to "Update maps?" ("want_to_download_map_update") and to the password dialog
  // ("url_password_updating").
  void on_answer(const std::string& actionID, const std::string& value);
  bool modal_layer() const override { return holds_screen != 0; }
  // 1 while the updater's overlay holds the screen (the download and the replacement).
  int holds_screen = 0;
  std::string map_password_text;
  int received_correct_password = 0;
};
