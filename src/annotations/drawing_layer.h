#pragma once
#include <string>

#include "../platform/renderer.h"

// The drawing layer of the map screen: a transparent surface as wide as the screen and as high
// as the viewport (the screen less the status bar, the title bar and a 2-pixel rule), shown at
// scale 1 over the map with its top at `drawing_layer_top`. Strokes go into it in its own
// coordinates; a saved drawing is a PNG of it.

int drawing_layer_width();
int drawing_layer_height();
// The layer's top on the screen: round(2 + status bar height + title bar height).
double drawing_layer_top();

// A new transparent layer for the current screen; nullptr when the platform cannot make one.
SurfaceRef new_drawing_layer();
// A new layer with a saved drawing drawn at its top left corner; nullptr when the file cannot be
// read as an image.
SurfaceRef load_drawing_layer(const std::string& app_path);
void clear_drawing_layer(Surface& layer);

// One stretch of a stroke, in layer coordinates, with the colour it was painted in.
struct BrushSegment {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Colour colour = c_black;
};
// Puts a segment into the layer: a line `width` thick with round ends, painted in the segment's
// colour or (Blend::erase) making the pixels it covers fully transparent.
void put_segment(Surface& layer, const BrushSegment& s, float width, Blend blend);

// The file a catalogue row's drawing is saved to: the drawings folder, the row, ".png".
std::string drawing_path(int row);
// Writes the layer as a PNG to `app_path` through a new file renamed over the old one, so that
// the old drawing stays whole until the new one is complete. False, with the reason, when the
// picture could not be encoded or written; the old file is then untouched.
bool write_drawing(const Surface& layer, const std::string& app_path, std::string& reason);
