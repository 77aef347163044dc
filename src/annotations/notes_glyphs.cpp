/*
 * Measures and pictures characters for the notes layout, keeping each result by character so that
 * laying out the text again needs no new measuring or drawing.
 */
#include "notes_glyphs.h"

#include <cmath>

#include "../platform/text_units.h"

double RendererGlyphs::width_of(const std::string& unit) {
  auto it = widths_.find(unit);
  if (it != widths_.end()) return it->second;
  double w = r_.text_width(font_, unit);
  widths_[unit] = w;
  return w;
}

bool RendererGlyphs::is_emoji(const std::string& unit) { return text_units::is_emoji(unit); }

ImageRef RendererGlyphs::emoji_image(const std::string& unit) {
  auto it = emoji_.find(unit);
  if (it != emoji_.end()) return it->second;
  int w = static_cast<int>(std::ceil(r_.text_width(font_, unit)));
  int h = static_cast<int>(std::ceil(r_.text_height(font_, unit)));
  ImageRef image;
  SurfaceRef s = w > 0 && h > 0 ? r_.create_surface(w, h) : nullptr;
  if (s && s->valid()) {
    // The target in use is put back afterwards, or the drawing that follows would land in this
    // small surface.
    Surface* previous = r_.target();
    r_.set_target(s.get());
    r_.clear(c_white, 0);
    // The colour font's pictures keep their own colours; a sign the text font draws itself takes
    // the ink.
    r_.draw_text(unit, 0, 0, font_, HAlign::left, VAlign::top, ink_, 1);
    r_.set_target(previous);
    image = r_.image_from_surface(*s);
    if (image) image->centre_origin();
  }
  // A null image is kept too, so a failed attempt is not repeated; `measure` then falls back on
  // `width_of`.
  emoji_[unit] = image;
  return image;
}
