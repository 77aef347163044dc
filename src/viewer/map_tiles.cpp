#include "map_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "../core/app.h"
#include "map_display.h"

namespace {

// What the frame thread uploads in one frame, so that a burst of tiles never makes a long frame:
// two tiles (a texture is filled at about a millisecond a megabyte in software rendering).
constexpr std::size_t upload_bytes_per_frame = std::size_t{2} << 20;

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

bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

PixelRect visible_part(int width, int height, const MapView& v) {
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

MapTiles::~MapTiles() { cancel_job(); }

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

std::vector<MapTiles::Key> MapTiles::in_view(const MapPicture& p, const MapView& v,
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

std::vector<MapTiles::Key> MapTiles::needed(const MapPicture& p, const MapView& v,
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

void MapTiles::update(ComponentId owner, const MapPicture& p, const MapView& v) {
  ++frame_;
  int reduction = wanted_reduction(p, v.scale);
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
  upload(p, keys);
}

void MapTiles::request(ComponentId owner, const MapPicture& p, const std::vector<Key>& missing) {
  // One decode for the rectangle of tiles around the missing ones: a single pass over the file.
  std::vector<Key> ask;
  for (const Key& k : missing) {
    Tile t = blank(p, k);
    std::size_t b = static_cast<std::size_t>(t.width) * t.height * 4;
    if (bytes_ + b > limit_) break;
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
                        if (auto* map = app().world.get<mapDisplay>(owner))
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

void MapTiles::upload(const MapPicture& p, const std::vector<Key>& keys) {
  std::size_t budget = upload_bytes_per_frame;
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
  while (bytes_ > limit_) {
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
  if (job_) return true;
  for (auto& [k, t] : tiles_)
    if (t.pixels) return true;
  return false;
}

bool MapTiles::covers(const MapPicture& p, const MapView& v) const {
  int reduction = wanted_reduction(p, v.scale);
  if (!reduction) return false;
  std::vector<Key> keys = in_view(p, v, reduction);
  return !keys.empty() && std::all_of(keys.begin(), keys.end(), [&](const Key& k) {
    auto it = tiles_.find(k);
    return it != tiles_.end() && it->second.image;
  });
}

void MapTiles::draw(const MapPicture& p, const MapView& v, float alpha) const {
  int reduction = wanted_reduction(p, v.scale);
  if (!reduction) return;
  std::vector<Key> keys = in_view(p, v, reduction);
  // Where a tile of the wanted level is not there yet, coarser tiles stand in for it (coarsest
  // first); every pixel is drawn about once, which software rendering needs.
  std::vector<PixelRect> gaps;
  for (const Key& k : keys) {
    auto it = tiles_.find(k);
    if (it == tiles_.end() || !it->second.image)
      gaps.push_back(tile_rect(p, k.reduction, k.tx, k.ty));
  }
  std::vector<std::pair<Key, const Tile*>> shown;
  if (!gaps.empty())
    for (auto& [k, t] : tiles_) {
      if (k.row != p.row || k.reduction <= reduction || !t.image) continue;
      // A rectangle of its own: clang 14 cannot capture a structured binding.
      const PixelRect rect = tile_rect(p, k.reduction, k.tx, k.ty);
      if (std::any_of(gaps.begin(), gaps.end(),
                      [&](const PixelRect& g) { return overlaps(rect, g); }))
        shown.emplace_back(k, &t);
    }
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first.reduction > b.first.reduction;
  });
  for (const Key& k : keys)
    if (auto it = tiles_.find(k); it != tiles_.end() && it->second.image)
      shown.emplace_back(k, &it->second);
  Renderer& r = app().r();
  double rad = v.angle * M_PI / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  for (auto& [k, t] : shown) {
    PixelRect rect = tile_rect(p, k.reduction, k.tx, k.ty);
    double ox = ((rect.x0 + rect.x1) / 2 - p.info.width / 2.0) * v.scale;
    double oy = ((rect.y0 + rect.y1) / 2 - p.info.height / 2.0) * v.scale;
    float sx = static_cast<float>(v.x + cs * ox + sn * oy);
    float sy = static_cast<float>(v.y - sn * ox + cs * oy);
    r.draw_image(*t->image, sx, sy, static_cast<float>(v.scale), static_cast<float>(v.scale),
                 static_cast<float>(v.angle), c_white, alpha);
  }
}
