#pragma once
#include <map>
#include <string>

#include "../platform/renderer.h"
#include "notes_layout.h"

// The notes editor's characters as the renderer draws them: letters measured in the notes font,
// emoji as images of the colour font at that font's size, each made once and kept.
class RendererGlyphs : public GlyphSource {
 public:
  RendererGlyphs(Renderer& r, Font f, double emoji_scale, Colour ink)
      : r_(r), font_(f), emoji_scale_(emoji_scale), ink_(ink) {}

  double width_of(const std::string& unit) override;
  bool is_emoji(const std::string& unit) override;
  ImageRef emoji_image(const std::string& unit) override;
  double emoji_scale() const override { return emoji_scale_; }

 private:
  Renderer& r_;
  Font font_;
  double emoji_scale_;
  Colour ink_;
  std::map<std::string, double> widths_;
  std::map<std::string, ImageRef> emoji_;
};
