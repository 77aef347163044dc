#pragma once
#include <array>
#include <memory>
#include <string>

#include "colour.h"
#include "pixels.h"

// An image loaded from a file (or rasterised from SVG). Drawn about its origin, which is the
// image's centre unless set otherwise.
class Image {
 public:
  virtual ~Image() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  float origin_x = 0, origin_y = 0;
  void centre_origin() { origin_x = width() / 2.0f, origin_y = height() / 2.0f; }
};
using ImageRef = std::shared_ptr<Image>;

// An off-screen surface that can be drawn into, cleared, read back and saved. A surface can be
// lost (a graphics context reset); `valid()` then turns false and the owner makes it again.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual bool valid() const = 0;
};
using SurfaceRef = std::shared_ptr<Surface>;

// A font: one of the seven sizes (0 largest .. 6 smallest) of one of the three families.
struct Font {
  int family = 1;
  int size = 4;
  bool operator==(const Font&) const = default;
};

// The pixel sizes of the seven sizes (largest first) of each of the three families, as they are
// on a 540 x 960 screen; a renderer scales them to its own screen.
using FontSizes = std::array<std::array<int, 7>, 3>;

enum class HAlign { left, centre, right };
// How an image's pixels are sampled when it is drawn scaled: maps are filtered, the app's own art
// and drawings keep their crisp pixels.
enum class Sampling { nearest, linear };
enum class VAlign { top, middle, bottom };
// How a shape meets what is already there: drawn over it, added to it, or (erase) replacing the
// pixels it covers with full transparency.
enum class Blend { normal, additive, erase };

// Everything the app draws goes through this interface. Coordinates are screen pixels, or the
// target surface's pixels while a surface is the target. Angles are degrees, counter-clockwise.
class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;
  // Whether a linear enlargement costs a frame noticeably more than a nearest one (a renderer
  // that draws with the processor, not a graphics unit).
  virtual bool linear_enlargement_is_costly() const = 0;

  // Images. Loading never throws; a file that cannot be read, or too large to hold, gives
  // nullptr. An image over the texture limit is stored scaled down and drawn at its full size.
  virtual ImageRef load_image(const std::string& fs_path) = 0;
  // An image whose texture is filled from decoded pixels (one upload, no conversion). Its size is
  // `logical_width` x `logical_height`, which may be larger than the pixels: it is then drawn
  // stretched to that size, as a reduced level of a larger picture. An `opaque` image (every
  // alpha 255, as a photo's) is drawn without blending where it is drawn at full opacity.
  virtual ImageRef image_from_pixels(const Pixels& p, int logical_width, int logical_height,
                                     Sampling sampling, bool opaque = false) = 0;
  virtual ImageRef load_svg(const std::string& fs_path, int width, int height) = 0;
  // An image made from a surface's current pixels (a copy).
  virtual ImageRef image_from_surface(const Surface& s) = 0;
  virtual int max_texture_size() const = 0;

  virtual void draw_image(const Image& img, float x, float y, float xscale, float yscale,
                          float angle, Colour tint, float alpha) = 0;
  // How the image is sampled from its next draw on.
  virtual void set_sampling(const Image& img, Sampling sampling) = 0;
  // Part of an image, top-left placed and stretched to a destination rectangle.
  virtual void draw_image_part(const Image& img, float sx, float sy, float sw, float sh, float dx,
                               float dy, float dw, float dh, Colour tint, float alpha) = 0;

  // Shapes.
  virtual void fill_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) = 0;
  virtual void outline_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) = 0;
  virtual void line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha) = 0;
  virtual void fill_circle(float x, float y, float r, Colour c, float alpha) = 0;
  // A line `width` thick with round ends, as a round brush leaves it; from one point to the same
  // point it is a disc.
  virtual void round_line(float x1, float y1, float x2, float y2, float width, Colour c,
                          float alpha, Blend blend) = 0;
  virtual void fill_round_rect(float x1, float y1, float x2, float y2, float radius, Colour c,
                               float alpha) = 0;
  virtual void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3, Colour c,
                             float alpha) = 0;
  virtual void gradient_rect(float x1, float y1, float x2, float y2, Colour top, Colour bottom,
                             Blend blend) = 0;
  virtual void clear(Colour c, float alpha) = 0;

  // The sizes every font is opened at from now on; no text is drawn or measured before.
  virtual void set_font_sizes(const FontSizes& sizes) = 0;
  // Text. "#" starts a new line; wrap_width > 0 wraps at word boundaries to that width.
  virtual void draw_text(const std::string& text, float x, float y, Font f, HAlign h, VAlign v,
                         Colour c, float alpha, float wrap_width = -1) = 0;
  virtual float text_width(Font f, const std::string& text, float wrap_width = -1) = 0;
  virtual float text_height(Font f, const std::string& text, float wrap_width = -1) = 0;

  // Surfaces.
  virtual SurfaceRef create_surface(int width, int height) = 0;
  // nullptr draws to the screen again.
  virtual void set_target(Surface* s) = 0;
  // The surface drawn into now; nullptr for the screen. A component that draws into a surface of
  // its own puts this back afterwards, so that it can itself be drawn into a picture of the screen.
  virtual Surface* target() const = 0;
  virtual void draw_surface(const Surface& s, float x, float y, float alpha) = 0;
  virtual Rgba read_pixel(const Surface* s, int x, int y) = 0;  // nullptr: the screen
  virtual bool save_png(const Surface* s, const std::string& fs_path) = 0;
  // The pixels of a surface (nullptr: the screen) as the bytes of a PNG file, for a caller that
  // writes them itself.
  virtual bool encode_png(const Surface* s, std::string& out) = 0;

  // Clipping of all drawing to a rectangle, until cleared.
  virtual void set_clip(int x, int y, int w, int h) = 0;
  virtual void clear_clip() = 0;
};
