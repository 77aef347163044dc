/*
 * Runs a short life driven by two timers: one fits the text, the other switches update() from
 * fading in to fading out. At the end the banner destroys itself.
 */
#include "last_used_map_banner.h"

#include "../core/app.h"
#include "../core/metrics.h"

void LastUsedMapBanner::create() {
  App& a = app();
  depth = depth::library_badges;
  banner_ = a.icon("banner", 512, 96);
  if (banner_) {
    banner_scale_ = scale_sprite(*banner_, 0, layout_unit_w(80));
    x = a.screen.w / 2.0;
    y = a.screen.h - banner_->height() * banner_scale_ / 2 - layout_unit_h(2);
  }
  arm(fit_text_timer, 1);
  arm(fade_out_timer, App::frames_per_second * 2);
}

void LastUsedMapBanner::timer(int n) {
  if (n == fit_text_timer) {
    text = "Last used: " + given_;
    double width = banner_ ? banner_->width() * banner_scale_ * 0.6 : layout_unit_w(48);
    // Tries the sizes in order and keeps the first that fits; if none does, the last one, 6,
    // stays.
    for (int s = 0; s < 7; ++s) {
      font_ = Font{1, s};
      if (app().r().text_width(font_, text) <= width) break;
    }
  } else if (n == fade_out_timer) {
    fading_out_ = true;
  }
}

void LastUsedMapBanner::update() {
  if (!fading_out_) {
    // Steps of 0.1 reach full opacity in about ten updates, and the later steps of 0.05 take about
    // twenty.
    alpha = std::min(1.0, alpha + 0.1);
    return;
  }
  alpha -= 0.05;
  if (alpha <= 0) app().world.destroy(this);
}

void LastUsedMapBanner::draw() {
  // Without the picture nothing is drawn, not even the text.
  if (!banner_ || alpha <= 0) return;
  Renderer& r = app().r();
  float a = static_cast<float>(alpha);
  r.draw_image(*banner_, x, y, banner_scale_, banner_scale_, 0, make_colour(245, 245, 245), a);
  if (!text.empty()) r.draw_text(text, x, y, font_, HAlign::centre, VAlign::middle, c_grey, a);
}
