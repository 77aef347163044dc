#pragma once
#include <string>

#include "../core/world.h"
#include "../platform/renderer.h"

// A transition overlay: a picture of the whole screen taken when it is created, then faded out
// ("fade") or slid away ("slideRight", "slideLeft"), so that the screen under it can change at
// once. The creator may set `method` right after creating it; the method starts on the next
// frame.
class ScreenCapture : public Component {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  // Timers: one step of the fade; the slide to the right; one step of the slide to the left; the
  // slide to the right arrived; the start, which picks the method.
  static constexpr int fade_timer = 0, slide_right_timer = 1, slide_left_timer = 2, slid_timer = 3,
                       start_timer = 11;
  void destroyed() override;

  double picture_x = 0, picture_y = 0, picture_alpha = 1;
  std::string method = "fade";
  SurfaceRef picture;

 private:
  void take_picture();
  void start_slide_left();
  bool interrupted_slide_right_ = false;
};
