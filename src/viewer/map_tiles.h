#pragma once
#include <map>
#include <vector>

#include "../core/background_work.h"
#include "../core/world.h"
#include "map_picture.h"

// How the map is drawn on a frame: its centre on the screen, its scale (screen pixels per
// full-size pixel), its angle, and the viewport.
struct MapViewport {
  double x = 0, y = 0, scale = 1, angle = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A rectangle of full-size pixels.
struct PixelRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The part of a `width` x `height` map that the view shows, clipped to the map.
PixelRect visible_part(int width, int height, const MapViewport& v);

// The tiles of a zoomed-in map: when the view magnifies the fitted picture, the visible region is
// decoded again at the level the scale needs (the DCT or a power-of-two reduction, full size at
// most), in tiles of `tile_size` pixels of that level, and drawn over the picture. Tiles are
// decoded off the frame thread, uploaded a few a frame, and kept in a cache bounded in bytes that
// drops the least recently drawn first; the bound also limits how many are asked for at once.
// A view that comes to rest (upright) also gets one picture of its own, made by a worker at the
// screen's scale and copied pixel for pixel, counted in the same bound.
class MapTiles {
 public:
  static constexpr int tile_size = 512;

  MapTiles(BackgroundWork& work, std::size_t byte_limit) : work_(work), limit_(byte_limit) {}
  ~MapTiles();
  MapTiles(const MapTiles&) = delete;
  MapTiles& operator=(const MapTiles&) = delete;

  // The reduction the view's tiles are decoded at, or 0 when the fitted picture is sharp enough.
  static int wanted_reduction(const MapPicture& p, double scale);

  // Asks for the tiles this view needs, uploads arrived ones, and keeps the cache in its bound.
  // Frame thread; `owner` is the map view that receives the decoded tiles.
  void update(ComponentId owner, const MapPicture& p, const MapViewport& v);
  // Draws the view: at rest from its own picture once that is uploaded, otherwise from the tiles
  // of one level, the wanted one once all its tiles in view are uploaded, until then the finest
  // coarser level that has them all; nothing when none has.
  void draw(const MapPicture& p, const MapViewport& v, float alpha) const;
  // `draw` draws the whole view: the picture need not be drawn under it.
  bool covers(const MapPicture& p, const MapViewport& v) const;

  struct Decoded {
    int tx = 0, ty = 0;
    Pixels pixels;
  };
  // The completion of a tile decode.
  void deliver(BackgroundWork::JobId job, int row, int reduction, std::vector<Decoded>& tiles);
  // Lets go of the tiles of every row but these.
  void keep_rows(int first, int last);

  // The completion of the decode of the view at rest.
  void deliver_still(BackgroundWork::JobId job, std::vector<Pixels>& bands);
  // The view at rest is drawn from one picture made for it at the screen's own scale.
  bool still_shown(const MapPicture& p, const MapViewport& v) const;
  // The view changed since the last frame (a pinch, a zoom or a pan under way): where linear
  // enlargement is costly (software rendering), an enlarged texture is then sampled nearest,
  // which loses no pixel of it and costs a phone screen less than half as much.
  bool moving() const;

  // The tiles' bytes and those of the picture at rest.
  std::size_t bytes() const { return bytes_ + still_bytes(); }
  std::size_t byte_limit() const { return limit_; }
  // Tiles uploaded and ready to draw.
  int drawable() const;
  // A tile decode is under way, or decoded tiles wait for their upload, or the picture of the
  // view at rest is being made or uploaded.
  bool busy() const;

 private:
  struct Key {
    int row, reduction, tx, ty;
    auto operator<=>(const Key&) const = default;
  };
  struct Tile {
    int width = 0, height = 0;  // pixels of the level
    bool requested = false;
    Pixels pixels;  // decoded, not yet uploaded
    ImageRef image;
    long last_used = 0;
  };
  // The tiles of the level in view, nearest the middle first.
  std::vector<Key> in_view(const MapPicture& p, const MapViewport& v, int reduction) const;
  // Those of them that the cache can hold.
  std::vector<Key> needed(const MapPicture& p, const MapViewport& v, int reduction) const;
  Tile blank(const MapPicture& p, const Key& k) const;
  // The reduction whose tiles `draw` draws, or 0.
  int covering_reduction(const MapPicture& p, const MapViewport& v) const;
  void request(ComponentId owner, const MapPicture& p, const std::vector<Key>& missing);
  // Uploads within `budget` bytes, and takes what it used from it.
  void upload(const MapPicture& p, const std::vector<Key>& keys, std::size_t& budget);
  void evict();
  void cancel_job();

  // The view at rest made by a worker at the screen's scale (an area resample of the tiles'
  // level, or a linear enlargement of the full-size pixels), so that a frame copies it pixel for
  // pixel; it comes in bands of rows, uploaded a few a frame.
  struct Still {
    int row = -1;
    double scale = 0;
    PixelRect rect;  // the full-size pixels it shows
    int width = 0, height = 0, band_rows = 0;
    BackgroundWork::JobId job = 0;
    bool failed = false;
    std::vector<Pixels> bands;  // decoded, not yet uploaded
    std::vector<ImageRef> images;
  };
  bool still_fits(const MapPicture& p, const MapViewport& v) const;
  bool still_possible(const MapPicture& p, const MapViewport& v) const;
  std::size_t still_bytes() const;
  void request_still(ComponentId owner, const MapPicture& p, const MapViewport& v, int reduction);
  void upload_still(const MapPicture& p, std::size_t& budget);
  void drop_still();
  void draw_still(const MapPicture& p, const MapViewport& v, float alpha) const;

  BackgroundWork& work_;
  std::map<Key, Tile> tiles_;
  std::size_t limit_;
  std::size_t bytes_ = 0;
  long frame_ = 0;
  BackgroundWork::JobId job_ = 0;
  std::vector<Key> job_keys_;
  Still still_;
  MapViewport last_view_;
  bool have_view_ = false, moving_ = true;
};
