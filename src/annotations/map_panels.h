#pragma once

// The three panels of the map screen (notes, Do-Not-Call list, painting) close each other: the
// one that opens asks the others to go on the next frame, each saving what it holds.

// Ends painting: the paint tool saves the drawing and closes (its timer 3).
void end_painting_for_panel();
// Closes the notes editor at once, saving the notes (its timer 4), and returns the notes icon to
// closed.
void close_notes_for_panel();
// Hides the Do-Not-Call panel (its timer 0).
void hide_dnc_for_panel();
