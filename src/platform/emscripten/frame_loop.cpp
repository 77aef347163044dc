// The browser's frame loop: each frame runs in one of the page's animation frames (or, unpaced,
// as soon as the page's other work allows), and the page's event loop runs between them.
#include "../frame_loop.h"

#include <emscripten.h>

#include <cstdio>
#include <utility>

namespace frame_loop {
namespace {

void report_exit(int code) {
  std::printf("terravo exit %d\n", code);
  std::fflush(stdout);
}

#ifndef TERRAVO_FRAME_LOOP_ASYNCIFY
struct Loop {
  std::function<bool()> frame;
  std::function<int()> done;
};

void one_frame(void* arg) {
  auto* loop = static_cast<Loop*>(arg);
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  int code = loop->done();
  delete loop;
  report_exit(code);
}
#endif

}  // namespace

bool browser_driven() { return true; }

#ifdef TERRAVO_FRAME_LOOP_ASYNCIFY
// The desktop's loop, which hands the page its turn after each frame by unwinding the stack
// (ASYNCIFY), for comparison with the animation frames.
int run(bool paced, std::function<bool()> frame, std::function<int()> done) {
  while (frame()) emscripten_sleep(paced ? 16 : 0);
  int code = done();
  report_exit(code);
  return code;
}
#else
int run(bool paced, std::function<bool()> frame, std::function<int()> done) {
  auto* loop = new Loop{std::move(frame), std::move(done)};
  // 0 frames a second: the browser's animation frames. The loop is no simulated endless one, so
  // that this returns and the caller's stack unwinds as on the desktop.
  emscripten_set_main_loop_arg(one_frame, loop, 0, 0);
  if (!paced) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  return 0;
}
#endif

}  // namespace frame_loop
