/*
 * Renders one catalogue row off screen and writes it as a PNG. export_map opens a session, checks
 * the row against the catalogue just read, and opens the session again if the saved drawing was
 * made on a screen of another size. render_card then drives the map view by hand until its picture
 * is up, draws map and drawing onto a full screen surface, copies that without its top part onto
 * the card and adds the strip. Errors go to stderr through fail and end in exit code 1.
 */
#include "map_export.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "../annotations/drawing_layer.h"
#include "../annotations/painting.h"
#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/start_up.h"
#include "../core/store.h"
#include "../core/theme.h"
#include "../platform/files.h"
#include "../platform/key_file.h"
#include "../platform/text_units.h"
#include "../viewer/map_view.h"

namespace {

constexpr Colour title_colour = make_colour(40, 40, 40);
constexpr Colour date_colour = make_colour(64, 64, 64);

// An app on a headless backend with its globals set and the store read, and nothing of start-up
// run, so that nothing is written.
class ExportSession {
 public:
  ExportSession() = default;
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;
  // The app holds a reference to the backend, so it has to be destroyed first.
  ~ExportSession() {
    app_.reset();
    backend_.reset();
  }

  // May be called again: the earlier app and backend are torn down first, which leaves references
  // obtained from app() dangling. After a false return app_ is null, and app() must not be called.
  bool open(const LaunchOptions& o, std::string& error) {
    app_.reset();
    backend_.reset();
    backend_ = make_backend(o, error);
    if (!backend_) return false;
    app_ = std::make_unique<App>(*backend_, o);
    // The set-up calls below take no app argument and find it through this global, so it has to be
    // set before them.
    set_app(app_.get());
    set_up_screen_metrics();
    set_initial_globals();
    read_store();
    return true;
  }
  App& app() { return *app_; }

 private:
  // Reads just what a card needs. A store that does not load or is not initialised leaves the
  // values of set_initial_globals standing.
  void read_store() {
    App& a = *app_;
    bool loaded = false;
    auto kf = key_file_open(a.store_path(), &loaded);
    if (loaded && store_is_initialised(*kf)) {
      a.facts.maps_downloaded = static_cast<int>(kf->read_real("data", "mapsDownloaded", 0));
      a.settings.save_map_drawings = static_cast<int>(kf->read_real("data", "saveMapDrawings", 1));
      // The table is parsed into a temporary, so text that cannot be parsed leaves the catalogue
      // as it was. The resize then gives it the expected number of columns and keeps its rows.
      Table t;
      if (table_read(kf->read_string("grids", "global.ds_mapData", ""), t)) {
        a.tables.catalogue = std::move(t);
        a.tables.catalogue.resize(a.tables.catalogue_columns, a.tables.catalogue.height());
      }
    }
    // As at every start while no pack is installed.
    if (a.facts.maps_downloaded == 0) create_demo_maps();
  }

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<App> app_;
};

// The path comes back in the form the catalogue stores; the caller converts it with files::to_fs
// before loading. Drawings switched off, an empty or "0" cell and a missing file all give an empty
// string.
std::string saved_drawing(App& a, int row) {
  std::string path = a.tables.catalogue.text(col::drawing, row);
  if (!a.settings.save_map_drawings || path.empty() || path == "0" || !files::exists(path))
    return "";
  return path;
}

// The screen height at which the drawing layer is `layer_h` high on a screen `width` wide.
int screen_height_for_layer(App& a, int width, int layer_h) {
  // The layer's height depends on rounded bar heights that themselves follow from the screen, so
  // the height is searched for by trying each one. For a layer 1000 high the candidates run from
  // 1002 to 4200; the first match is returned, and 0 when there is none.
  for (int h = layer_h + 2; h <= 4 * layer_h + 200; ++h) {
    a.screen.w = width;
    a.screen.h = h;
    a.screen.banner_height = std::round(layout_unit_h(7.6));
    a.screen.status_bar_h = std::round(status_bar_height());
    if (drawing_layer_height() == layer_h) return h;
  }
  return 0;
}

// The size of the screen the row's drawing was made on; false when there is none to go by.
bool drawing_screen(App& a, int row, int& width, int& height) {
  std::string path = saved_drawing(a, row);
  if (path.empty()) return false;
  ImageRef img = a.r().load_image(files::to_fs(path));
  if (!img) return false;
  int h = screen_height_for_layer(a, img->width(), img->height());
  // The lower bound also catches the 0 of a search without a match.
  if (h < 100 || img->width() < 100 || h > 8192 || img->width() > 8192) return false;
  width = img->width();
  height = h;
  return true;
}

// Text that fits is returned unchanged. Otherwise the cut is chosen among the text's unit
// boundaries, and each candidate is measured with its two dots, so that the dots are counted in
// the room too.
std::string fitted(Renderer& r, Font f, const std::string& text, double room) {
  if (r.text_width(f, text) <= room) return text;
  std::size_t keep = text_units::fitting_prefix(
      text, text_units::boundaries(text), room,
      [&](std::string_view start) { return r.text_width(f, std::string(start) + ".."); });
  return text.substr(0, keep) + "..";
}

void draw_strip(App& a, int top, int height, int row) {
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w);
  r.fill_rect(0, static_cast<float>(top), screen_w, static_cast<float>(top + height), c_white, 1);
  r.fill_rect(0, static_cast<float>(top), screen_w, static_cast<float>(top + 2), theme::banner_rule,
              1);
  double margin = layout_unit_w(4);
  std::string date = a.tables.catalogue.text(col::date, row);
  Font title_font = font(0, 0.34 * height, "W", 1);
  std::string title = fitted(r, title_font, short_title(a.tables.catalogue.text(col::title, row)),
                             a.screen.w - 2 * margin);
  // Without a date the title is centred in the strip; with one it moves up to make room. For a
  // strip 100 high at 500, the title is at 537 and the date at 575, or the title alone at 550.
  double title_y = top + height * (date.empty() ? 0.5 : 0.37);
  r.draw_text(title, static_cast<float>(margin), static_cast<float>(title_y), title_font,
              HAlign::left, VAlign::middle, title_colour, 1);
  if (date.empty()) return;
  Font date_font = font(1, layout_unit_w(25), "Last opened on ", 1);
  r.draw_text("Last opened on " + date, static_cast<float>(margin),
              static_cast<float>(top + height * 0.75), date_font, HAlign::left, VAlign::middle,
              date_colour, 1);
}

// The result is false in every case, so that a bool function can report and give up in one return
// statement.
bool fail(const std::string& message) {
  std::fprintf(stderr, "terravo: %s\n", message.c_str());
  return false;
}

// Draws the card and writes it.
bool render_card(App& a, int row, const std::string& out_path) {
  Renderer& r = a.r();
  // The view is created without being told its row, so the row has to be in place beforehand.
  a.map_screen.row = row;
  std::string image = a.tables.catalogue.text(col::image, row);

  // The map view decodes its picture on the workers and fits and fades it in on its timers, as
  // when a map opens; the rotate button is no part of a card.
  auto* map = a.world.create<MapView>();
  map->can_show_turn_arrow = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // No frame loop runs here, so finished background work and timers are polled by hand, with a
  // short sleep to leave the workers time. The deadline bounds the wait for a picture that never
  // settles.
  while (!(map->image_settled() && map->image_alpha >= 1) &&
         std::chrono::steady_clock::now() < until) {
    a.background_work.poll();
    a.world.run_timers();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!map->open_map_image)
    return fail("the map image of row " + std::to_string(row) + " (" + image + ") cannot be read");
  auto* paint = a.world.create<Painting>();
  // No timers run after this point, so the layer is made opaque outright.
  paint->layer_alpha = 1;

  int screen_w = a.screen.w, screen_h = a.screen.h;
  // The card leaves out what lies above banner_offset. With a screen 1000 high, an offset of 120
  // and a strip of 90, the view is 880 high and the card 970; drawing the screen at -120 puts its
  // row 120 at the card's top.
  int top = static_cast<int>(map->banner_offset);
  int view_h = screen_h - top;
  int strip_h = static_cast<int>(std::round(layout_unit_h(9)));
  SurfaceRef screen = r.create_surface(screen_w, screen_h);
  SurfaceRef card = r.create_surface(screen_w, view_h + strip_h);
  if (!screen || !card)
    return fail("no off-screen surface of " + std::to_string(screen_w) + " x " +
                std::to_string(screen_h) + " pixels could be made");
  r.set_target(screen.get());
  r.clear(c_white, 1);
  map->draw();
  paint->draw_layer(paint->layer_x());
  r.set_target(card.get());
  r.clear(c_white, 1);
  r.draw_surface(*screen, 0, static_cast<float>(-top), 1);
  draw_strip(a, view_h, strip_h, row);
  // The renderer must not go on pointing at the card, which is released when this function
  // returns.
  r.set_target(nullptr);

  std::string png;
  if (!r.encode_png(card.get(), png)) return fail("the card could not be encoded as PNG");
  std::error_code ec;
  if (!files::write_atomic(out_path, png, ec))
    return fail("could not write " + out_path + ": " + ec.message());
  return true;
}

}  // namespace

int export_map(const LaunchOptions& options, int row, const std::string& out_path) {
  LaunchOptions o = options;
  o.headless = true;
  o.network = false;
  std::error_code ec;
  // A named folder has to exist before a session is opened; an empty name is let through and
  // stands for the default folder. The error code keeps is_directory from throwing.
  if (!o.data_dir.empty() && !std::filesystem::is_directory(o.data_dir, ec)) {
    fail("no data folder " + o.data_dir);
    return 1;
  }
  ExportSession session;
  std::string error;
  if (!session.open(o, error)) {
    fail(error);
    return 1;
  }
  App& a = session.app();
  if (row < 0 || row >= a.tables.catalogue.height()) {
    fail("row " + std::to_string(row) + " is not in the catalogue, which has " +
         std::to_string(a.tables.catalogue.height()) + " rows (0 to " +
         std::to_string(a.tables.catalogue.height() - 1) + ")");
    return 1;
  }
  int width = 0, height = 0;
  // The drawing is known only once the catalogue is read, hence a first session at the size in the
  // options and a second when the sizes differ. A size given by the caller is tested first and
  // skips the decoding. The second open destroys the app that `a` refers to, so only session.app()
  // may be used after it.
  if (!o.size_given && drawing_screen(a, row, width, height) &&
      (width != o.width || height != o.height)) {
    o.width = width;
    o.height = height;
    if (!session.open(o, error)) {
      fail(error);
      return 1;
    }
  }
  return render_card(session.app(), row, out_path) ? 0 : 1;
}
