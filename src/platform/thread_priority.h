#pragma once

// Gives the calling thread a lower share of the processor than the frame thread, so that work in
// the background (image decoding) never takes a core from a frame that needs it: where all cores
// are busy, the frame thread runs first. Where the system has no such setting it does nothing.
void lower_this_thread_priority();
