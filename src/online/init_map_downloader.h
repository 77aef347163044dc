#pragma once
#include <string>

#include "../core/world.h"

// The map download screen. Until it is built it only tells the user and closes again.
class init_mapDownloader : public Component {
 public:
  void create() override;
  void timer(int n) override;
  void draw() override;
  // The password dialog's answer ("url_password_1").
  void on_answer(const std::string& actionID, const std::string& value);
  int can_download = 1;
  // Status line, the loading animation, and the password state the password dialog answers.
  std::string debugMessage;
  int show_loading_gif = 0;
  int received_correct_password = 0;
  int can_show_progress = 0;
  std::string map_password_text;
};

bool downloader_exists();
