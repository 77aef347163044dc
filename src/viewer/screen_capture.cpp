#include "screen_capture.h"

#include <cmath>

#include "../core/app.h"
#include "../core/modal_layers.h"

void ScreenCapture::create() {
  depth = depth::capture;
  picture_x = picture_y = 0;
  picture_alpha = 1;
  method = "fade";
  take_picture();
  app().input_gate.free = 0;
  arm(start_timer, 1);
}

void ScreenCapture::take_picture() {
  App& a = app();
  Renderer& r = a.r();
  picture = r.create_surface(a.screen.w, a.screen.h);
  if (!picture || !picture->valid()) return;
  r.set_target(picture.get());
  r.clear(c_white, 0);
  a.world.draw_all_except(this);
  r.set_target(nullptr);
}

void ScreenCapture::timer(int n) {
  App& a = app();
  switch (n) {
    case start_timer:
      if (method == "fade") arm(fade_timer, 1);
      if (method == "slideRight") arm(slide_right_timer, 1);
      if (method == "slideLeft") arm(slide_left_timer, 1);
      break;
    case fade_timer:
      // Ten steps of a tenth reach 0 exactly, not a rounding error above it.
      picture_alpha = std::round((picture_alpha - 0.1) * 10) / 10;
      if (picture_alpha <= 0)
        a.world.destroy(this);
      else
        arm(fade_timer, 1);
      break;
    case slide_right_timer:
      a.world.animate(this, &picture_x, a.screen.w, 0.33 * App::frames_per_second, Ease::linear,
                      slid_timer);
      break;
    case slide_left_timer:
      if (picture_x > -a.screen.w + 5) {
        picture_x -= (picture_x + a.screen.w) / 5;
        arm(slide_left_timer, 1);
      } else {
        // A slide to the left that cut short the closing of the map screen must still open the
        // library's boxes again, as the end of the slide to the right would have.
        if (interrupted_slide_right_) a.navigation().library_takes_presses();
        a.world.destroy(this);
      }
      break;
    case slid_timer:
      a.navigation().library_takes_presses();
      a.world.destroy(this);
      break;
  }
}

void ScreenCapture::start_slide_left() {
  interrupted_slide_right_ = method == "slideRight";
  method = "slideLeft";
  disarm(fade_timer);
  disarm(slide_right_timer);
  disarm(start_timer);
  app().world.stop_animation(&picture_x);
  arm(slide_left_timer, 1);
}

void ScreenCapture::update() {
  // The platform may lose the surface; the picture is then taken again of what is there now.
  if (picture && !picture->valid()) take_picture();
  if (app().input.right_pressed && method != "slideLeft") start_slide_left();
}

void ScreenCapture::draw() {
  if (picture && picture->valid())
    app().r().draw_surface(*picture, static_cast<float>(picture_x), static_cast<float>(picture_y),
                           static_cast<float>(picture_alpha));
}

void ScreenCapture::destroyed() {
  picture.reset();
  if (!app().navigation().pin_screen_up()) app().input_gate.free = 1;
}
