/*
 * Makes, loads, paints and saves the transparent surface that holds a map's strokes. Each function
 * that paints sets the layer as the render target and then sets nullptr, not the target used
 * before, so none of them may be called in the middle of drawing into another surface.
 */
#include "drawing_layer.h"

#include <cmath>
#include <system_error>

#include "../core/app.h"
#include "../platform/files.h"

int drawing_layer_width() { return app().screen.w; }

int drawing_layer_height() {
  App& a = app();
  // A screen 800 high with bars of 24 and 56 gives 718. The floor of 1 keeps the surface from
  // having no height.
  return std::max(1, static_cast<int>(std::lround(
                         a.screen.h - (a.screen.status_bar_h + a.screen.banner_height) - 2)));
}

double drawing_layer_top() {
  App& a = app();
  return std::round(2 + a.screen.status_bar_h + a.screen.banner_height);
}

SurfaceRef new_drawing_layer() {
  return app().r().create_surface(drawing_layer_width(), drawing_layer_height());
}

SurfaceRef load_drawing_layer(const std::string& app_path) {
  App& a = app();
  Renderer& r = a.r();
  ImageRef img = r.load_image(files::to_fs(app_path));
  if (!img) return nullptr;
  SurfaceRef layer = new_drawing_layer();
  if (!layer) return nullptr;
  r.set_target(layer.get());
  r.clear(c_black, 0);
  // Drawing at the image's own origin cancels that origin, so its top left corner lands on 0, 0.
  r.draw_image(*img, img->origin_x, img->origin_y, 1, 1, 0, c_white, 1);
  r.set_target(nullptr);
  return layer;
}

void clear_drawing_layer(Surface& layer) {
  Renderer& r = app().r();
  r.set_target(&layer);
  r.clear(c_black, 0);
  r.set_target(nullptr);
}

void put_segment(Surface& layer, const BrushSegment& s, float width, Blend blend) {
  Renderer& r = app().r();
  r.set_target(&layer);
  r.round_line(s.x1, s.y1, s.x2, s.y2, width, s.colour, 1, blend);
  r.set_target(nullptr);
}

std::string drawing_path(int row) {
  return app().storage.drawings_folder + std::to_string(row) + ".png";
}

bool write_drawing(const Surface& layer, const std::string& app_path, std::string& reason) {
  std::string png;
  if (!app().r().encode_png(&layer, png)) {
    reason = "the picture could not be encoded";
    return false;
  }
  // The folder keeps its last backslash. Without one, npos + 1 wraps to 0, the folder is empty and
  // none is made.
  std::string folder = app_path.substr(0, app_path.find_last_of('\\') + 1);
  if (!folder.empty() && !files::is_dir(folder)) files::make_dirs(folder);
  // What a writer that crashed left of this file goes first.
  files::remove_stale_temporaries(app_path);
  std::error_code ec;
  if (files::write_atomic(app_path, png, ec)) return true;
  reason = ec ? ec.message() : "the file could not be written";
  return false;
}
