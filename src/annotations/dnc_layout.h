#pragma once
#include <functional>
#include <string>

#include "../platform/renderer.h"
#include "../platform/table.h"

// The layout of a Do-Not-Call list (a table of street, entry text and date), shared by the
// panel's drawing and its measuring so that the two never disagree. Rows are shown in stored
// order: a street heading stands at the start of each run of rows of one street, with a blank
// line before every heading but the first; each entry's text wraps, and its date sits
// right-aligned on the entry's first line. A "#" in any of the texts starts a new line.

struct DncLook {
  Font body_font, section_font, date_font;
  double body_row = 0;    // one line of the list: 1.2 times the height of "W" in the body font
  double wrap_width = 0;  // where entry texts wrap, leaving room for the date
  double body_width = 0;  // the dates' right edge
};

enum class DncPart { street, entry, date };

// Receives each text of the list with its anchor: the left edge (the right edge for a date) and
// the top, measured from the top of the list.
using DncSink = std::function<void(DncPart part, const std::string& text, double x, double top)>;

// Walks the list, handing each text to `sink` (when given); returns the position below the last
// entry.
double dnc_layout_walk(const Table& list, const DncLook& look, Renderer& r, const DncSink& sink);
