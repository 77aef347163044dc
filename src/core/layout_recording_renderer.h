/*
 * Forwards the renderer interface to an inner renderer and hooks into a few calls to describe the
 * screen for layout checks. Fills, rounded fills, text and clip changes are the hooked calls,
 * defined out of line; the rest are plain pass-throughs, and what is drawn is the same whether or
 * not a report is set. Reports of texts, covers and new clips need both a report and no target
 * surface, because positions on a surface are not screen positions.
 */
#pragma once
#include "../platform/renderer.h"
#include "layout_report.h"

// The renderer the app draws through: it passes every call on to the platform's renderer and,
// while a layout report is recorded, tells the report of the texts drawn on the screen, the clip
// and the opaque areas.
class LayoutRecordingRenderer : public Renderer {
 public:
  // Only a reference is kept, so the inner renderer must outlive this one.
  explicit LayoutRecordingRenderer(Renderer& inner) : r_(inner) {}
  // The report is not owned: it must live until another is set here, or null, which ends the
  // recording.
  void record_into(LayoutReport* report) { report_ = report; }
  LayoutReport* recording() const { return report_; }

  int screen_width() const override { return r_.screen_width(); }
  int screen_height() const override { return r_.screen_height(); }
  bool linear_enlargement_is_costly() const override { return r_.linear_enlargement_is_costly(); }
  ImageRef load_image(const std::string& fs_path) override { return r_.load_image(fs_path); }
  ImageRef image_from_pixels(const Pixels& p, int logical_width, int logical_height,
                             Sampling sampling, bool opaque = false) override {
    return r_.image_from_pixels(p, logical_width, logical_height, sampling, opaque);
  }
  ImageRef load_svg(const std::string& fs_path, int width, int height) override {
    return r_.load_svg(fs_path, width, height);
  }
  // Images and surfaces are the inner renderer's own objects, handed back unwrapped, so they can
  // be passed straight back to it when drawn.
  ImageRef image_from_surface(const Surface& s) override { return r_.image_from_surface(s); }
  int max_texture_size() const override { return r_.max_texture_size(); }
  // An image adds no cover to the report, so texts under it still count as shown.
  void draw_image(const Image& img, float x, float y, float xscale, float yscale, float angle,
                  Colour tint, float alpha) override {
    r_.draw_image(img, x, y, xscale, yscale, angle, tint, alpha);
  }
  void set_sampling(const Image& img, Sampling sampling) override {
    r_.set_sampling(img, sampling);
  }
  void draw_image_part(const Image& img, float sx, float sy, float sw, float sh, float dx, float dy,
                       float dw, float dh, Colour tint, float alpha) override {
    r_.draw_image_part(img, sx, sy, sw, sh, dx, dy, dw, dh, tint, alpha);
  }
  void fill_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) override;
  // An outline leaves its inside showing, so unlike the fills it reports no cover.
  void outline_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) override {
    r_.outline_rect(x1, y1, x2, y2, c, alpha);
  }
  void line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha) override {
    r_.line(x1, y1, x2, y2, width, c, alpha);
  }
  void fill_circle(float x, float y, float radius, Colour c, float alpha) override {
    r_.fill_circle(x, y, radius, c, alpha);
  }
  void round_line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha,
                  Blend blend) override {
    r_.round_line(x1, y1, x2, y2, width, c, alpha, blend);
  }
  void fill_round_rect(float x1, float y1, float x2, float y2, float radius, Colour c,
                       float alpha) override;
  void fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3, Colour c,
                     float alpha) override {
    r_.fill_triangle(x1, y1, x2, y2, x3, y3, c, alpha);
  }
  void gradient_rect(float x1, float y1, float x2, float y2, Colour top, Colour bottom,
                     Blend blend) override {
    r_.gradient_rect(x1, y1, x2, y2, top, bottom, blend);
  }
  void clear(Colour c, float alpha) override { r_.clear(c, alpha); }
  void set_font_sizes(const FontSizes& sizes) override { r_.set_font_sizes(sizes); }
  // Default arguments follow the static type of the call, so the -1 is repeated here for calls
  // made through this class.
  void draw_text(const std::string& text, float x, float y, Font f, HAlign h, VAlign v, Colour c,
                 float alpha, float wrap_width = -1) override;
  float text_width(Font f, const std::string& text, float wrap_width = -1) override {
    return r_.text_width(f, text, wrap_width);
  }
  float text_height(Font f, const std::string& text, float wrap_width = -1) override {
    return r_.text_height(f, text, wrap_width);
  }
  SurfaceRef create_surface(int width, int height) override {
    return r_.create_surface(width, height);
  }
  // Setting a surface also suspends the reporting of texts, covers and new clips, until null makes
  // the screen the target again.
  void set_target(Surface* s) override { r_.set_target(s); }
  Surface* target() const override { return r_.target(); }
  void draw_surface(const Surface& s, float x, float y, float alpha) override {
    r_.draw_surface(s, x, y, alpha);
  }
  Rgba read_pixel(const Surface* s, int x, int y) override { return r_.read_pixel(s, x, y); }
  bool save_png(const Surface* s, const std::string& fs_path) override {
    return r_.save_png(s, fs_path);
  }
  bool encode_png(const Surface* s, std::string& out) override { return r_.encode_png(s, out); }
  void set_clip(int x, int y, int w, int h) override;
  void clear_clip() override;

 private:
  // Whether what is drawn now lands on the screen of a recorded frame.
  bool recording_screen() const { return report_ && !r_.target(); }
  // Reports the area as a cover when it is near enough opaque, with alpha 0.99 or more.
  void opaque_area(float x1, float y1, float x2, float y2, float alpha);

  Renderer& r_;
  LayoutReport* report_ = nullptr;
};
