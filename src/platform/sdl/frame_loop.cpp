// The desktop's frame loop: frames one after another, each paced by the window's present.
#ifndef __EMSCRIPTEN__
#include "../frame_loop.h"

namespace frame_loop {

bool browser_driven() { return false; }

int run(bool /*paced*/, std::function<bool()> frame, std::function<int()> done) {
  while (frame()) {
  }
  return done();
}

}  // namespace frame_loop
#endif
