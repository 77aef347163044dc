/*
 * Shows a nearly opaque white page with one message, then removes itself when timer 0 runs out.
 */
#include "init_map_downloader.h"

#include "../core/app.h"
#include "../core/metrics.h"

void init_mapDownloader::create() {
  depth = depth::screens;
  DM("Download screen opened");
  arm(0, App::S * 2);
}

// Timer 0, armed in create, is the one number acted on; it sets free_to_move before the component
// goes.
void init_mapDownloader::timer(int n) {
  if (n != 0) return;
  app().free_to_move = 1;
  app().world.destroy(this);
}

void init_mapDownloader::draw() {
  App& a = app();
  Renderer& r = a.r();
  r.fill_rect(0, 0, a.screen_w, a.screen_h, c_white, 0.92f);
  r.draw_text("Loading map packs is not available in this version.", a.screen_w / 2.0f,
              a.screen_h / 2.0f, Font{1, 5}, HAlign::centre, VAlign::middle, c_grey, 1,
              static_cast<float>(rmW(85)));
}

// An empty answer clears the status text, a match with map_password_text records the password as
// given, and any other text sets the status to a refusal.
void init_mapDownloader::on_answer(const std::string&, const std::string& value) {
  if (value.empty()) {
    debugMessage.clear();
    show_loading_gif = 0;
    arm(4, 1);
  } else if (value == map_password_text) {
    received_correct_password = 1;
    can_show_progress = 1;
    show_loading_gif = 1;
    arm(5, 1);
  } else {
    debugMessage = "Incorrect password";
    arm(4, 1);
  }
}

bool downloader_exists() { return app().world.exists<init_mapDownloader>(); }
