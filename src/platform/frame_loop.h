#pragma once
#include <functional>

// How the platform runs the app's frames. On the desktop the app's own loop calls them one after
// another; in the browser each comes from the page's animation frame, so that the page stays
// responsive between them.
namespace frame_loop {

// Whether frames come from the browser: `run` returns before the first frame, and the page goes
// on after the last (nothing can start the program again as a new process).
bool browser_driven();

// Calls `frame` once per frame while it returns true, then `done`, whose value is the run's exit
// code. With `paced` the frames follow the display (the desktop's window paces itself, the
// browser by its animation frames); without, they run as fast as possible. On the desktop this
// returns `done`'s value; in the browser it returns at once, and the end of the run is a console
// line "terravo exit N".
int run(bool paced, std::function<bool()> frame, std::function<int()> done);

}  // namespace frame_loop
