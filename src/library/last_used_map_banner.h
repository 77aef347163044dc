#pragma once
#include <string>

#include "../core/world.h"
#include "../platform/renderer.h"

// A banner near the bottom of the library that names the map used last, fades in, stays two
// seconds and fades out.
class LastUsedMapBanner : public Component {
 public:
  explicit LastUsedMapBanner(std::string name) : given_(std::move(name)) {}
  void create() override;
  void update() override;
  void timer(int n) override;
  // Timers: fit the text once the banner is placed; start fading out.
  static constexpr int fit_text_timer = 0, fade_out_timer = 1;
  void draw() override;

  std::string text;
  double alpha = 0;

 private:
  std::string given_;
  ImageRef banner_;
  double banner_scale_ = 1;
  Font font_;
  bool fading_out_ = false;
};
