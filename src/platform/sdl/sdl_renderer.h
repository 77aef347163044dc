#pragma once
// The renderer on SDL2's 2D renderer, SDL2_image and SDL2_ttf. The same code draws into a window
// (hardware or software renderer) and, headless, into an off-screen software surface.
//
// [x] images from files (through the platform's image decoder), SVG rasterised at a size, scaled,
//     turned, tinted, with opacity; nearest or linear sampling per image
// [x] images from decoded pixels, uploaded once into a texture of the same layout; opaque ones
//     without an alpha channel, copied unblended at full opacity
// [x] images larger than the renderer's texture limit: stored scaled down to that limit, drawn
//     at their full logical size
// [x] off-screen surfaces: draw into, erase with a round brush, clear, read back, save or encode
//     as PNG, re-made when lost
// [x] text in three families of seven sizes, wrapping, "#" line breaks, cached glyph runs,
//     colour emoji from a fallback font where one is installed
// [ ] per-glyph shaping of complex scripts
// [ ] linear sampling of images turned off the right angles in software rendering (SDL turns
//     them by interpolating every pixel, several times a frame's cost): sampled nearest there
#include <SDL.h>
#include <SDL_ttf.h>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "../image_decoder.h"
#include "../renderer.h"
#include "sdl_handles.h"

class SdlRenderer : public Renderer {
 public:
  // Takes an existing SDL renderer; `ui_scale` scales every font size. Image files are read
  // through `decoder`, which must outlive the renderer.
  SdlRenderer(SDL_Renderer* r, int width, int height, float ui_scale,
              std::vector<std::string> font_files, std::string emoji_font, ImageDecoder& decoder);

  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }

  ImageRef load_image(const std::string& fs_path) override;
  ImageRef load_svg(const std::string& fs_path, int width, int height) override;
  ImageRef image_from_pixels(const Pixels& p, int logical_width, int logical_height,
                             Sampling sampling, bool opaque = false) override;
  ImageRef image_from_surface(const Surface& s) override;
  int max_texture_size() const override { return max_texture_; }

  bool linear_enlargement_is_costly() const override { return software_; }
  void draw_image(const Image& img, float x, float y, float xscale, float yscale, float angle,
                  Colour tint, float alpha) override;
  void set_sampling(const Image& img, Sampling sampling) override;
  void draw_image_part(const Image& img, float sx, float sy, float sw, float sh, float dx, float dy,
                       float dw, float dh, Colour tint, float alpha) override;

  void fill_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) override;
  void outline_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) override;
  void line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha) override;
  void fill_circle(float x, float y, float r, Colour c, float alpha) override;
  void round_line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha,
                  Blend blend) override;
  void fill_round_rect(float x1, float y1, float x2, float y2, float radius, Colour c,
                       float alpha) override;
  void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3, Colour c,
                     float alpha) override;
  void gradient_rect(float x1, float y1, float x2, float y2, Colour top, Colour bottom,
                     Blend blend) override;
  void clear(Colour c, float alpha) override;

  void set_font_sizes(const FontSizes& sizes) override;
  void draw_text(const std::string& text, float x, float y, Font f, HAlign h, VAlign v, Colour c,
                 float alpha, float wrap_width) override;
  float text_width(Font f, const std::string& text, float wrap_width) override;
  float text_height(Font f, const std::string& text, float wrap_width) override;

  SurfaceRef create_surface(int width, int height) override;
  void set_target(Surface* s) override;
  Surface* target() const override { return target_; }
  void draw_surface(const Surface& s, float x, float y, float alpha) override;
  Rgba read_pixel(const Surface* s, int x, int y) override;
  bool save_png(const Surface* s, const std::string& fs_path) override;
  bool encode_png(const Surface* s, std::string& out) override;

  void set_clip(int x, int y, int w, int h) override;
  void clear_clip() override;

  // Called when the platform reports that render targets were lost.
  void targets_lost();

 private:
  struct TextRun {
    TexturePtr tex;
    // The colour emoji of the line, kept apart so the text colour does not tint them.
    TexturePtr emoji;
    int w = 0, h = 0;
  };
  struct CachedText {
    TextRun run;
    std::list<std::string>::iterator lru;
  };

  TTF_Font* ttf(Font f);
  TTF_Font* emoji_ttf(int pixel_height);
  const TextRun& text_run(Font f, const std::string& line);
  TextRun render_run(Font f, const std::string& line);
  float line_width(Font f, const std::string& line);
  std::vector<std::string> layout(Font f, const std::string& text, float wrap_width);
  void set_colour(Colour c, float alpha);
  void geometry(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx);
  TexturePtr texture_of_surface(SDL_Surface* s);
  // Keeps a small image's pixels for tinted copies.
  void keep_pixels(Image& img, SurfacePtr s);
  // The texture to draw an image with in a tint: a cached tinted copy for small images.
  SDL_Texture* texture_for(const Image& img, Colour tint);
  SurfacePtr read_target(const Surface* s);
  // A scaled copy that reaches past the target's edges, as the whole texels that land on the
  // target copied straight and the thin bands at the edges: software rendering scales such a copy
  // into a temporary picture of its whole size first, megabytes allocated, cleared and freed on
  // every frame of a zoomed map. (Linear sampling stops at each part's edge: a difference of
  // less than a texel along the bands' inner edges.)
  void copy_inside(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, float target_w,
                   float target_h);
  // A see-through fill of the screen in software rendering, drawn as a band of the colour blended
  // in strips: SDL blends a picture without alpha several times faster than it blends a fill.
  // False where it does not apply (a surface is the target, or no band could be made).
  bool blend_fill_by_strips(const SDL_FRect& rc, Colour c, float alpha);

  SDL_Renderer* r_;
  ImageDecoder& decoder_;
  int width_, height_;
  float ui_scale_;
  int max_texture_ = 16384;
  bool software_ = false;
  std::vector<std::string> font_files_;
  std::string emoji_font_file_;
  FontSizes font_sizes_{};
  std::map<std::pair<int, int>, FontPtr> fonts_;
  std::map<int, FontPtr> emoji_fonts_;
  std::unordered_map<std::string, CachedText> text_cache_;
  std::list<std::string> text_lru_;
  std::vector<std::weak_ptr<Surface>> surfaces_;
  Surface* target_ = nullptr;
  struct FillBand {
    Colour colour;
    TexturePtr tex;
  };
  std::vector<FillBand> fill_bands_;
};
