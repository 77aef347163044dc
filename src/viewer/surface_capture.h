#pragma once
#include <string>

#include "../core/world.h"
#include "../platform/renderer.h"

// A transition overlay: a picture of the whole screen taken when it is created, then faded out
// ("fade") or slid away ("slideRight", "slideLeft"), so that the screen under it can change at
// once. The creator may set `method` right after creating it; the method starts on the next
// frame.
class surfaceCapture : public Component {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;

  double surfX = 0, surfY = 0, surfA = 1;
  std::string method = "fade";
  SurfaceRef picture;

 private:
  void take_picture();
  void start_slide_left();
  bool interrupted_slide_right_ = false;
};
