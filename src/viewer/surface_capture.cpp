#include "surface_capture.h"

#include <cmath>

#include "../core/app.h"
#include "../core/modal_layers.h"
#include "../library/draw_boxes_controller.h"
#include "../settings/pin_screen.h"

void surfaceCapture::create() {
  depth = depth::capture;
  surfX = surfY = 0;
  surfA = 1;
  method = "fade";
  take_picture();
  app().free_to_move = 0;
  arm(start_timer, 1);
}

void surfaceCapture::take_picture() {
  App& a = app();
  Renderer& r = a.r();
  picture = r.create_surface(a.screen_w, a.screen_h);
  if (!picture || !picture->valid()) return;
  r.set_target(picture.get());
  r.clear(c_white, 0);
  a.world.draw_all_except(this);
  r.set_target(nullptr);
}

void surfaceCapture::timer(int n) {
  App& a = app();
  switch (n) {
    case start_timer:
      if (method == "fade") arm(fade_timer, 1);
      if (method == "slideRight") arm(slide_right_timer, 1);
      if (method == "slideLeft") arm(slide_left_timer, 1);
      break;
    case fade_timer:
      // Ten steps of a tenth reach 0 exactly, not a rounding error above it.
      surfA = std::round((surfA - 0.1) * 10) / 10;
      if (surfA <= 0)
        a.world.destroy(this);
      else
        arm(fade_timer, 1);
      break;
    case slide_right_timer:
      a.world.animate(this, &surfX, a.screen_w, 0.33 * App::S, Ease::linear, slid_timer);
      break;
    case slide_left_timer:
      if (surfX > -a.screen_w + 5) {
        surfX -= (surfX + a.screen_w) / 5;
        arm(slide_left_timer, 1);
      } else {
        // A slide to the left that cut short the closing of the map screen must still open the
        // library's boxes again, as the end of the slide to the right would have.
        if (interrupted_slide_right_)
          if (auto* lib = a.world.find<drawBoxes_controller>()) lib->canPressBox = 1;
        a.world.destroy(this);
      }
      break;
    case slid_timer:
      if (auto* lib = a.world.find<drawBoxes_controller>()) lib->canPressBox = 1;
      a.world.destroy(this);
      break;
  }
}

void surfaceCapture::start_slide_left() {
  interrupted_slide_right_ = method == "slideRight";
  method = "slideLeft";
  disarm(fade_timer);
  disarm(slide_right_timer);
  disarm(start_timer);
  app().world.stop_animation(&surfX);
  arm(slide_left_timer, 1);
}

void surfaceCapture::update() {
  // The platform may lose the surface; the picture is then taken again of what is there now.
  if (picture && !picture->valid()) take_picture();
  if (app().input.right_pressed && method != "slideLeft") start_slide_left();
}

void surfaceCapture::draw() {
  if (picture && picture->valid())
    app().r().draw_surface(*picture, static_cast<float>(surfX), static_cast<float>(surfY),
                           static_cast<float>(surfA));
}

void surfaceCapture::destroyed() {
  picture.reset();
  if (!pin_screen_exists()) app().free_to_move = 1;
}
