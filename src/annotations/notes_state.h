#pragma once
#include <string>

#include "../core/metrics.h"
#include "../platform/renderer.h"

// How the notes editor shows a map's notes: its font, and the mark that stands for a line break
// in the one-line view.
struct NotesState {
  std::string notes_newline = "\xC2\xB6";  // "¶"
  Font notes_font = font(1, size_unit_w(95), "This is a test to say hello man", 1);
};
