#include "map_tiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "../core/app.h"
#include "../platform/pixel_scaling.h"
#include "map_view.h"

namespace {

// What the frame thread uploads in one frame, so that a burst of tiles never makes a long frame:
// two tiles (a texture is filled at about a millisecond a megabyte in software rendering).
constexpr std::size_t upload_bytes_per_frame = std::size_t{2} << 20;

// The bands of rows the picture of the view at rest is cut into: about half a megabyte each.
constexpr std::size_t still_band_bytes = std::size_t{512} << 10;

// Collects the rows of the picture at rest into its bands, decoded into them in place.
class BandSink : public RowSink {
 public:
  void begin(int width, int height) override {
    rows_ = std::max<int>(
        1, static_cast<int>(still_band_bytes / (static_cast<std::size_t>(width) * 4)));
    for (int y = 0; y < height; y += rows_) bands.emplace_back(width, std::min(rows_, height - y));
  }
  void row(int y, const std::uint8_t* bgra) override {
    std::uint8_t* to = row_memory(y);
    if (to != bgra) std::memcpy(to, bgra, bands[0].stride());
  }
  std::uint8_t* row_memory(int y) override { return bands[y / rows_].row(y % rows_); }
  int band_rows() const { return rows_; }
  std::vector<Pixels> bands;

 private:
  int rows_ = 1;
};

// The bands of the picture at rest: the region of the level, decoded and brought to
// `out_w` x `out_h` (by area when that is smaller, by linear enlargement when larger). Nothing
// when the file cannot be read or changed since the map's picture was made. Runs on a worker.
std::vector<Pixels> decode_still(ImageDecoder& decoder, const std::string& path,
                                 const ImageInfo& expected, const DecodeRequest& region, int out_w,
                                 int out_h, const std::atomic<bool>& cancelled) {
  auto plan = [&](const ImageInfo& info, DecodeRequest& r) {
    if (info.width != expected.width || info.height != expected.height)
      return DecodeStatus::damaged;
    r = region;
    r.cancel = &cancelled;
    return DecodeStatus::ok;
  };
  BandSink out;
  ImageInfo info;
  if (out_w <= region.w && out_h <= region.h) {
    // Every pixel the mean of what it covers; the resampler learns its input size at `begin`.
    struct Reduce : RowSink {
      int w, h;
      RowSink& to;
      std::unique_ptr<AreaResampler> area;
      Reduce(int w_, int h_, RowSink& t) : w(w_), h(h_), to(t) {}
      void begin(int iw, int ih) override {
        area = std::make_unique<AreaResampler>(w, h, to);
        area->begin(iw, ih);
      }
      void row(int y, const std::uint8_t* bgra) override { area->row(y, bgra); }
    } reduce(out_w, out_h, out);
    if (decoder.decode(path, plan, reduce, info) != DecodeStatus::ok) return {};
  } else {
    PixelsSink level;
    if (decoder.decode(path, plan, level, info) != DecodeStatus::ok || cancelled.load()) return {};
    Pixels big =
        scale_linear(level.pixels, 0, 0, level.pixels.width(), level.pixels.height(), out_w, out_h);
    if (!big) return {};
    level.pixels = Pixels();
    out.begin(out_w, out_h);
    for (int y = 0; y < out_h; ++y) out.row(y, big.row(y));
  }
  return std::move(out.bands);
}

bool same_view(const MapViewport& a, const MapViewport& b) {
  return a.x == b.x && a.y == b.y && a.scale == b.scale && a.angle == b.angle && a.left == b.left &&
         a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Splits the rows of one decoded region into the tiles that asked for them.
class TileScatter : public RowSink {
 public:
  struct Target {
    int tx, ty, x, y, w, h;  // tile, and its rectangle in the region
  };
  explicit TileScatter(std::vector<Target> targets) : targets_(std::move(targets)) {}
  void begin(int, int) override {
    for (auto& t : targets_) tiles_.push_back(MapTiles::Decoded{t.tx, t.ty, Pixels(t.w, t.h)});
  }
  void row(int y, const std::uint8_t* bgra) override {
    for (std::size_t i = 0; i < targets_.size(); ++i) {
      const Target& t = targets_[i];
      if (y < t.y || y >= t.y + t.h) continue;
      std::memcpy(tiles_[i].pixels.row(y - t.y), bgra + static_cast<std::size_t>(t.x) * 4,
                  static_cast<std::size_t>(t.w) * 4);
    }
  }
  std::vector<MapTiles::Decoded> take() { return std::move(tiles_); }

 private:
  std::vector<Target> targets_;
  std::vector<MapTiles::Decoded> tiles_;
};

// The full-size rectangle of a tile.
PixelRect tile_rect(const MapPicture& p, int reduction, int tx, int ty) {
  double span = static_cast<double>(MapTiles::tile_size) * reduction;
  return PixelRect{tx * span, ty * span, std::min<double>(p.info.width, (tx + 1) * span),
                   std::min<double>(p.info.height, (ty + 1) * span)};
}

}  // namespace

PixelRect visible_part(int width, int height, const MapViewport& v) {
  double rad = v.angle * M_PI / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  const double cx[4] = {v.left, v.right, v.left, v.right};
  const double cy[4] = {v.top, v.top, v.bottom, v.bottom};
  PixelRect r{1e30, 1e30, -1e30, -1e30};
  for (int i = 0; i < 4; ++i) {
    double dx = cx[i] - v.x, dy = cy[i] - v.y;
    // Screen y grows downward, so a counter-clockwise angle turns by -angle in screen space.
    double ix = (dx * cs - dy * sn) / v.scale + width / 2.0;
    double iy = (dx * sn + dy * cs) / v.scale + height / 2.0;
    r.x0 = std::min(r.x0, ix), r.x1 = std::max(r.x1, ix);
    r.y0 = std::min(r.y0, iy), r.y1 = std::max(r.y1, iy);
  }
  r.x0 = std::max(0.0, r.x0), r.y0 = std::max(0.0, r.y0);
  r.x1 = std::min<double>(width, r.x1), r.y1 = std::min<double>(height, r.y1);
  return r;
}

MapTiles::~MapTiles() {
  cancel_job();
  drop_still();
}

int MapTiles::wanted_reduction(const MapPicture& p, double scale) {
  if (!p.ready() || scale <= 0) return 0;
  double fitted = p.resolution();
  // The fitted picture drawn at up to its own size is as sharp as the screen.
  if (scale <= fitted * 1.05) return 0;
  int r = 1;
  while (2.0 * r * scale <= 1.0 + 1e-9) r *= 2;
  // A level barely finer than the fitted picture is not worth decoding.
  return 1.0 / r > fitted * 1.25 ? r : 0;
}

std::vector<MapTiles::Key> MapTiles::in_view(const MapPicture& p, const MapViewport& v,
                                             int reduction) const {
  std::vector<Key> keys;
  PixelRect seen = visible_part(p.info.width, p.info.height, v);
  if (seen.x1 <= seen.x0 || seen.y1 <= seen.y0) return keys;
  double span = static_cast<double>(tile_size) * reduction;
  int columns = reduced_size(reduced_size(p.info.width, reduction), tile_size);
  int rows = reduced_size(reduced_size(p.info.height, reduction), tile_size);
  int tx0 = std::clamp(static_cast<int>(seen.x0 / span), 0, columns - 1);
  int tx1 = std::clamp(static_cast<int>((seen.x1 - 1e-6) / span), 0, columns - 1);
  int ty0 = std::clamp(static_cast<int>(seen.y0 / span), 0, rows - 1);
  int ty1 = std::clamp(static_cast<int>((seen.y1 - 1e-6) / span), 0, rows - 1);
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) keys.push_back(Key{p.row, reduction, tx, ty});
  // Nearest the middle of the view first: those are asked for and kept first.
  double mx = (seen.x0 + seen.x1) / 2, my = (seen.y0 + seen.y1) / 2;
  auto distance = [&](const Key& k) {
    return std::hypot((k.tx + 0.5) * span - mx, (k.ty + 0.5) * span - my);
  };
  std::sort(keys.begin(), keys.end(),
            [&](const Key& a, const Key& b) { return distance(a) < distance(b); });
  return keys;
}

std::vector<MapTiles::Key> MapTiles::needed(const MapPicture& p, const MapViewport& v,
                                            int reduction) const {
  std::vector<Key> keys = in_view(p, v, reduction);
  // No more than the cache can hold at once.
  std::size_t total = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Tile t = blank(p, keys[i]);
    total += static_cast<std::size_t>(t.width) * t.height * 4;
    if (total > limit_) {
      keys.resize(i);
      break;
    }
  }
  return keys;
}

MapTiles::Tile MapTiles::blank(const MapPicture& p, const Key& k) const {
  Tile t;
  t.width = std::min(tile_size, reduced_size(p.info.width, k.reduction) - k.tx * tile_size);
  t.height = std::min(tile_size, reduced_size(p.info.height, k.reduction) - k.ty * tile_size);
  return t;
}

void MapTiles::update(ComponentId owner, const MapPicture& p, const MapViewport& v) {
  ++frame_;
  moving_ = !have_view_ || !same_view(v, last_view_);
  last_view_ = v;
  have_view_ = true;
  int reduction = wanted_reduction(p, v.scale);
  if (still_.row != -1 && !still_fits(p, v)) drop_still();
  // A view that stood still for a frame gets its own picture.
  if (still_.row == -1 && !moving_ && reduction && still_possible(p, v))
    request_still(owner, p, v, reduction);
  std::vector<Key> keys = reduction ? needed(p, v, reduction) : std::vector<Key>{};
  std::vector<Key> missing;
  for (const Key& k : keys) {
    auto it = tiles_.find(k);
    if (it != tiles_.end())
      it->second.last_used = frame_;
    else
      missing.push_back(k);
  }
  // A decode whose tiles are all out of view is of no more use.
  if (job_ && std::none_of(job_keys_.begin(), job_keys_.end(), [&](const Key& k) {
        return std::find(keys.begin(), keys.end(), k) != keys.end();
      }))
    cancel_job();
  evict();
  if (!job_ && !missing.empty()) request(owner, p, missing);
  // One budget for both: the picture of the view at rest first, as it replaces the tiles.
  std::size_t budget = upload_bytes_per_frame;
  upload_still(p, budget);
  upload(p, keys, budget);
}

void MapTiles::request(ComponentId owner, const MapPicture& p, const std::vector<Key>& missing) {
  // One decode for the rectangle of tiles around the missing ones: a single pass over the file.
  std::vector<Key> ask;
  for (const Key& k : missing) {
    Tile t = blank(p, k);
    std::size_t b = static_cast<std::size_t>(t.width) * t.height * 4;
    if (bytes_ + still_bytes() + b > limit_) break;
    t.requested = true;
    t.last_used = frame_;
    tiles_.emplace(k, std::move(t));
    bytes_ += b;
    ask.push_back(k);
  }
  if (ask.empty()) return;
  int reduction = ask.front().reduction;
  int tx0 = ask.front().tx, tx1 = tx0, ty0 = ask.front().ty, ty1 = ty0;
  for (const Key& k : ask)
    tx0 = std::min(tx0, k.tx), tx1 = std::max(tx1, k.tx), ty0 = std::min(ty0, k.ty),
    ty1 = std::max(ty1, k.ty);
  DecodeRequest region;
  region.reduction = reduction;
  region.x = tx0 * tile_size, region.y = ty0 * tile_size;
  region.w = std::min(reduced_size(p.info.width, reduction), (tx1 + 1) * tile_size) - region.x;
  region.h = std::min(reduced_size(p.info.height, reduction), (ty1 + 1) * tile_size) - region.y;
  std::vector<TileScatter::Target> targets;
  for (const Key& k : ask) {
    const Tile& t = tiles_.at(k);
    targets.push_back(
        {k.tx, k.ty, k.tx * tile_size - region.x, k.ty * tile_size - region.y, t.width, t.height});
  }
  ImageDecoder* decoder = &app().image_decoder();
  auto id = std::make_shared<BackgroundWork::JobId>(0);
  int row = p.row;
  ImageInfo expected = p.info;
  std::string path = p.fs_path;
  job_ = work_.post(static_cast<int>(DecodePriority::tiles),
                    [=](BackgroundWork::Context& job) -> BackgroundWork::Completion {
                      TileScatter sink(targets);
                      auto plan = [&](const ImageInfo& info, DecodeRequest& r) {
                        // The file changed under the map since its picture was made.
                        if (info.width != expected.width || info.height != expected.height)
                          return DecodeStatus::damaged;
                        r = region;
                        r.cancel = &job.cancelled();
                        return DecodeStatus::ok;
                      };
                      ImageInfo info;
                      DecodeStatus s = decoder->decode(path, plan, sink, info);
                      auto tiles = std::make_shared<std::vector<Decoded>>();
                      if (s == DecodeStatus::ok) *tiles = sink.take();
                      return [id, owner, row, reduction, tiles] {
                        if (auto* map = app().world.get<MapView>(owner))
                          map->images().tiles().deliver(*id, row, reduction, *tiles);
                      };
                    });
  *id = job_;
  job_keys_ = ask;
}

void MapTiles::deliver(BackgroundWork::JobId job, int row, int reduction,
                       std::vector<Decoded>& decoded) {
  if (job != job_) return;
  for (Decoded& d : decoded) {
    auto it = tiles_.find(Key{row, reduction, d.tx, d.ty});
    if (it == tiles_.end()) continue;
    it->second.pixels = std::move(d.pixels);
    it->second.requested = false;
  }
  // Tiles that did not come (a failed decode) stay as they are, not asked for again: a file that
  // cannot be read is not read every frame.
  for (const Key& k : job_keys_)
    if (auto it = tiles_.find(k); it != tiles_.end()) it->second.requested = false;
  job_ = 0;
  job_keys_.clear();
}

void MapTiles::upload(const MapPicture& p, const std::vector<Key>& keys, std::size_t& budget) {
  Renderer& r = app().r();
  auto upload_one = [&](const Key& k, Tile& t) {
    if (!t.pixels || t.pixels.bytes() > budget) return;
    budget -= t.pixels.bytes();
    PixelRect rect = tile_rect(p, k.reduction, k.tx, k.ty);
    t.image =
        r.image_from_pixels(t.pixels, static_cast<int>(rect.x1 - rect.x0),
                            static_cast<int>(rect.y1 - rect.y0), Sampling::linear, p.info.opaque);
    t.pixels = Pixels();
  };
  // The tiles in view first; then any that arrived after the view moved on.
  for (const Key& k : keys)
    if (auto it = tiles_.find(k); it != tiles_.end()) upload_one(k, it->second);
  for (auto& [k, t] : tiles_)
    if (k.row == p.row) upload_one(k, t);
}

void MapTiles::evict() {
  while (bytes_ + still_bytes() > limit_) {
    auto victim = tiles_.end();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
      if (!it->second.requested && it->second.last_used < frame_ &&
          (victim == tiles_.end() || it->second.last_used < victim->second.last_used))
        victim = it;
    if (victim == tiles_.end()) return;
    bytes_ -= static_cast<std::size_t>(victim->second.width) * victim->second.height * 4;
    tiles_.erase(victim);
  }
}

void MapTiles::cancel_job() {
  if (!job_) return;
  work_.cancel(job_);
  for (const Key& k : job_keys_) {
    auto it = tiles_.find(k);
    if (it == tiles_.end() || !it->second.requested) continue;
    bytes_ -= static_cast<std::size_t>(it->second.width) * it->second.height * 4;
    tiles_.erase(it);
  }
  job_ = 0;
  job_keys_.clear();
}

void MapTiles::keep_rows(int first, int last) {
  if (still_.row != -1 && (still_.row < first || still_.row > last)) drop_still();
  if (job_ && !job_keys_.empty() && (job_keys_[0].row < first || job_keys_[0].row > last))
    cancel_job();
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if ((it->first.row < first || it->first.row > last) && !it->second.requested) {
      bytes_ -= static_cast<std::size_t>(it->second.width) * it->second.height * 4;
      it = tiles_.erase(it);
    } else {
      ++it;
    }
  }
}

int MapTiles::drawable() const {
  int n = 0;
  for (auto& [k, t] : tiles_) n += t.image ? 1 : 0;
  return n;
}

bool MapTiles::busy() const {
  if (job_ || still_.job || !still_.bands.empty()) return true;
  for (auto& [k, t] : tiles_)
    if (t.pixels) return true;
  return false;
}

int MapTiles::covering_reduction(const MapPicture& p, const MapViewport& v) const {
  int wanted = wanted_reduction(p, v.scale);
  if (!wanted) return 0;
  auto all_there = [&](int reduction) {
    std::vector<Key> keys = in_view(p, v, reduction);
    return !keys.empty() && std::all_of(keys.begin(), keys.end(), [&](const Key& k) {
      auto it = tiles_.find(k);
      return it != tiles_.end() && it->second.image;
    });
  };
  if (all_there(wanted)) return wanted;
  // The coarser levels this row has tiles of, finest first.
  std::vector<int> coarser;
  for (auto& [k, t] : tiles_)
    if (k.row == p.row && k.reduction > wanted && t.image &&
        std::find(coarser.begin(), coarser.end(), k.reduction) == coarser.end())
      coarser.push_back(k.reduction);
  std::sort(coarser.begin(), coarser.end());
  for (int r : coarser)
    if (all_there(r)) return r;
  return 0;
}

bool MapTiles::covers(const MapPicture& p, const MapViewport& v) const {
  return still_shown(p, v) || covering_reduction(p, v) != 0;
}

bool MapTiles::still_possible(const MapPicture& p, const MapViewport& v) const {
  // Upright only (a turned picture is not a copy), and small beside the cache it is counted in.
  if (!p.ready() || v.angle != 0 || v.scale <= 0) return false;
  double w = std::min(v.right - v.left, p.info.width * v.scale) + 2 * v.scale + 2;
  double h = std::min(v.bottom - v.top, p.info.height * v.scale) + 2 * v.scale + 2;
  return w * h * 4 * 4 <= static_cast<double>(limit_);
}

bool MapTiles::still_fits(const MapPicture& p, const MapViewport& v) const {
  if (still_.row != p.row || still_.scale != v.scale || v.angle != 0) return false;
  PixelRect seen = visible_part(p.info.width, p.info.height, v);
  const double e = 1e-6;
  return seen.x0 >= still_.rect.x0 - e && seen.y0 >= still_.rect.y0 - e &&
         seen.x1 <= still_.rect.x1 + e && seen.y1 <= still_.rect.y1 + e;
}

bool MapTiles::still_shown(const MapPicture& p, const MapViewport& v) const {
  return !still_.failed && still_.job == 0 && still_.bands.empty() && !still_.images.empty() &&
         still_fits(p, v);
}

bool MapTiles::moving() const { return moving_; }

std::size_t MapTiles::still_bytes() const {
  return static_cast<std::size_t>(still_.width) * still_.height * 4;
}

void MapTiles::request_still(ComponentId owner, const MapPicture& p, const MapViewport& v,
                             int reduction) {
  PixelRect seen = visible_part(p.info.width, p.info.height, v);
  if (seen.x1 <= seen.x0 || seen.y1 <= seen.y0) return;
  // Whole pixels of the level that cover what is seen.
  int lw = reduced_size(p.info.width, reduction), lh = reduced_size(p.info.height, reduction);
  int x0 = std::clamp(static_cast<int>(std::floor(seen.x0 / reduction)), 0, lw - 1);
  int y0 = std::clamp(static_cast<int>(std::floor(seen.y0 / reduction)), 0, lh - 1);
  // The picture is placed at whole screen pixels, and its first pixel is the crop's first: a
  // crop that starts a little further out, where that edge falls (nearly) on a screen pixel's
  // edge, keeps every pixel where the view's geometry puts it.
  auto aligned = [&](int first, double centre, double half) {
    int best = first;
    double best_off = 1;
    for (int c = first; c >= std::max(0, first - 64); --c) {
      double edge = centre + (static_cast<double>(c) * reduction - half) * v.scale;
      double off = std::fabs(edge - std::round(edge));
      if (off < best_off) best = c, best_off = off;
      if (off < 0.02) break;
    }
    return best;
  };
  x0 = aligned(x0, v.x, p.info.width / 2.0);
  y0 = aligned(y0, v.y, p.info.height / 2.0);
  int x1 = std::clamp(static_cast<int>(std::ceil(seen.x1 / reduction)), x0 + 1, lw);
  int y1 = std::clamp(static_cast<int>(std::ceil(seen.y1 / reduction)), y0 + 1, lh);
  Still st;
  st.row = p.row;
  st.scale = v.scale;
  st.rect = PixelRect{static_cast<double>(x0) * reduction, static_cast<double>(y0) * reduction,
                      std::min<double>(p.info.width, static_cast<double>(x1) * reduction),
                      std::min<double>(p.info.height, static_cast<double>(y1) * reduction)};
  st.width = std::max(1, static_cast<int>(std::lround((st.rect.x1 - st.rect.x0) * v.scale)));
  st.height = std::max(1, static_cast<int>(std::lround((st.rect.y1 - st.rect.y0) * v.scale)));
  DecodeRequest region;
  region.reduction = reduction;
  region.x = x0, region.y = y0, region.w = x1 - x0, region.h = y1 - y0;
  ImageDecoder* decoder = &app().image_decoder();
  auto id = std::make_shared<BackgroundWork::JobId>(0);
  ImageInfo expected = p.info;
  std::string path = p.fs_path;
  int out_w = st.width, out_h = st.height;
  st.job = work_.post(static_cast<int>(DecodePriority::tiles),
                      [=](BackgroundWork::Context& job) -> BackgroundWork::Completion {
                        auto bands = std::make_shared<std::vector<Pixels>>(decode_still(
                            *decoder, path, expected, region, out_w, out_h, job.cancelled()));
                        return [id, owner, bands] {
                          if (auto* map = app().world.get<MapView>(owner))
                            map->images().tiles().deliver_still(*id, *bands);
                        };
                      });
  *id = st.job;
  // Its rows per band, as the worker cuts them.
  st.band_rows = std::max<int>(
      1, static_cast<int>(still_band_bytes / (static_cast<std::size_t>(st.width) * 4)));
  still_ = std::move(st);
  evict();
}

void MapTiles::deliver_still(BackgroundWork::JobId job, std::vector<Pixels>& bands) {
  if (job == 0 || job != still_.job) return;
  still_.job = 0;
  if (bands.empty()) {
    still_.failed = true;
    return;
  }
  still_.bands = std::move(bands);
  still_.images.clear();
}

void MapTiles::upload_still(const MapPicture& p, std::size_t& budget) {
  if (still_.bands.empty() || still_.row != p.row) return;
  Renderer& r = app().r();
  while (still_.images.size() < still_.bands.size()) {
    Pixels& band = still_.bands[still_.images.size()];
    if (band.bytes() > budget) break;
    budget -= band.bytes();
    ImageRef img =
        r.image_from_pixels(band, band.width(), band.height(), Sampling::nearest, p.info.opaque);
    if (!img) {
      still_.failed = true;
      still_.bands.clear();
      still_.images.clear();
      return;
    }
    still_.images.push_back(std::move(img));
  }
  // All there: the pixels now live in the textures.
  if (still_.images.size() == still_.bands.size()) still_.bands.clear();
}

void MapTiles::drop_still() {
  if (still_.job) work_.cancel(still_.job);
  still_ = Still();
}

void MapTiles::draw_still(const MapPicture& p, const MapViewport& v, float alpha) const {
  Renderer& r = app().r();
  double left = v.x + (still_.rect.x0 - p.info.width / 2.0) * v.scale;
  double top = v.y + (still_.rect.y0 - p.info.height / 2.0) * v.scale;
  for (std::size_t k = 0; k < still_.images.size(); ++k) {
    const Image& img = *still_.images[k];
    double band_top = top + static_cast<double>(k) * still_.band_rows;
    r.draw_image(img, static_cast<float>(left + img.origin_x),
                 static_cast<float>(band_top + img.origin_y), 1, 1, 0, c_white, alpha);
  }
}

void MapTiles::draw(const MapPicture& p, const MapViewport& v, float alpha) const {
  if (still_shown(p, v)) {
    draw_still(p, v, alpha);
    return;
  }
  // One level's tiles, the finest that has every tile of the view: every pixel of the screen is
  // drawn once, which software rendering needs, and tiles arrive without a patchwork of levels.
  int reduction = covering_reduction(p, v);
  if (!reduction) return;
  Renderer& r = app().r();
  // Enlarged tiles of a view on the move are sampled nearest where linear enlargement is costly.
  Sampling sampling =
      moving_ && r.linear_enlargement_is_costly() && v.scale * reduction > 1.0 + 1e-9
          ? Sampling::nearest
          : Sampling::linear;
  double rad = v.angle * M_PI / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  for (const Key& k : in_view(p, v, reduction)) {
    const Tile& t = tiles_.at(k);
    PixelRect rect = tile_rect(p, k.reduction, k.tx, k.ty);
    double ox = ((rect.x0 + rect.x1) / 2 - p.info.width / 2.0) * v.scale;
    double oy = ((rect.y0 + rect.y1) / 2 - p.info.height / 2.0) * v.scale;
    float sx = static_cast<float>(v.x + cs * ox + sn * oy);
    float sy = static_cast<float>(v.y - sn * ox + cs * oy);
    r.set_sampling(*t.image, sampling);
    r.draw_image(*t.image, sx, sy, static_cast<float>(v.scale), static_cast<float>(v.scale),
                 static_cast<float>(v.angle), c_white, alpha);
  }
}
