/*
 * Keeps the decoded pictures of a few catalogue rows. Asking for a row posts a background job,
 * which delivers the fitted level first and then the halves and the saved drawing. Each delivery
 * is matched to its picture, turned into images and announced to the owning view. Jobs hold only a
 * weak link back, so they may outlive this object.
 */
#include "map_images.h"

#include <algorithm>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "map_view.h"

namespace {
// Column 1 names the row's saved drawing: "" or 0 when it has none.
std::string drawing_path(int row) {
  App& a = app();
  if (!a.settings.save_map_drawings) return "";
  std::string d = a.tables.catalogue.text(col::drawing, row);
  return d.empty() || d == "0" ? "" : a.image_path(d);
}
}  // namespace

MapImages::MapImages(BackgroundWork& work, FitBox box, std::size_t tile_cache_bytes)
    : work_(work),
      box_(box),
      tiles_(work, tile_cache_bytes),
      link_(std::make_shared<Link>(Link{this})) {}

MapImages::~MapImages() {
  // Cleared first, so that a completion still to run finds no images and does nothing.
  link_->images = nullptr;
  for (auto& p : pictures_) forget(p);
}

void MapImages::forget(MapPicture& p) {
  if (!p.settled()) work_.cancel(p.job);
  p.levels.clear();
  p.drawing.reset();
}

const MapPicture* MapImages::find(int row) const {
  for (auto& p : pictures_)
    if (p.row == row) return &p;
  return nullptr;
}

// Matches the job as well as the row: a row let go and wanted again has a new job, and a late
// delivery from the old one must not land in the new picture.
MapPicture* MapImages::picture(int row, BackgroundWork::JobId job) {
  for (auto& p : pictures_)
    if (p.row == row && p.job == job) return &p;
  return nullptr;
}

void MapImages::want(int row, DecodePriority priority) {
  App& a = app();
  if (row < 0 || row >= a.tables.catalogue.height()) return;
  // A row already held is never decoded twice. That includes a failed one, which is tried again
  // only after keep_around has dropped it.
  for (auto& p : pictures_)
    if (p.row == row) {
      if (!p.settled()) work_.set_priority(p.job, static_cast<int>(priority));
      return;
    }
  MapPicture p;
  p.row = row;
  p.fs_path = a.image_path(a.tables.catalogue.text(col::image, row));
  ImageDecoder* decoder = &a.image_decoder();
  FitBox box = box_;
  std::weak_ptr<Link> link = link_;
  std::string path = p.fs_path, drawing = drawing_path(row);
  // The job's number is known only once post returns, so the completions share this slot and read
  // it when they run, after it has been filled in below.
  auto id = std::make_shared<BackgroundWork::JobId>(0);
  p.job = work_.post(static_cast<int>(priority), [=](BackgroundWork::Context& job) {
    // The fitted level is shown as soon as it is made; its halves follow.
    FittedLevel fitted = [&job, link, id, row](const ImageInfo& info,
                                               std::shared_ptr<const Pixels> level) {
      job.report([link, id, row, info, level] {
        if (auto l = link.lock(); l && l->images) l->images->deliver_fitted(row, *id, info, *level);
      });
    };
    auto decoded = std::make_shared<DecodedPicture>(
        decode_map_picture(*decoder, path, drawing, box, job.cancelled(), fitted));
    return BackgroundWork::Completion([link, id, row, decoded] {
      if (auto l = link.lock(); l && l->images) l->images->deliver(row, *id, *decoded);
    });
  });
  *id = p.job;
  pictures_.push_back(std::move(p));
}

void MapImages::keep_around(int row) {
  // Forgetting comes before erasing, because erasing alone would leave the decode running. For row
  // 5, rows 4 to 6 stay.
  for (auto& p : pictures_)
    if (p.row < row - 1 || p.row > row + 1) forget(p);
  std::erase_if(pictures_,
                [row](const MapPicture& p) { return p.row < row - 1 || p.row > row + 1; });
  tiles_.keep_rows(row - 1, row + 1);
}

void MapImages::tell_owner(int row) const {
  // The view is looked up at each arrival. If there is none, nobody is told and the picture waits
  // in the list until find() is called.
  if (auto* map = app().world.get<MapView>(owner_)) map->picture_arrived(row);
}

void MapImages::deliver_fitted(int row, BackgroundWork::JobId job, const ImageInfo& info,
                               const Pixels& level) {
  MapPicture* p = picture(row, job);
  if (!p || p->state != MapPicture::State::decoding) return;
  p->info = info;
  ImageRef img =
      app().r().image_from_pixels(level, info.width, info.height, Sampling::linear, info.opaque);
  if (!img) {
    log_line("Map image not shown: " + p->fs_path + ": no texture for it");
    // Without the fitted level the rest of the decode has no use.
    work_.cancel(p->job);
    p->state = MapPicture::State::failed;
    return;
  }
  p->levels.push_back(MapPicture::Level{img, level.width(), level.height()});
  p->state = MapPicture::State::fitted;
  tell_owner(row);
}

void MapImages::deliver(int row, BackgroundWork::JobId job, DecodedPicture& d) {
  MapPicture* p = picture(row, job);
  if (!p || p->settled()) return;
  p->info = d.info;
  // A failure after the fitted level arrived also takes that level away again, so the picture ends
  // with no levels at all.
  if (d.status != DecodeStatus::ok || p->levels.empty()) {
    log_line("Map image not shown: " + p->fs_path + ": " + describe(d.status));
    p->levels.clear();
    p->state = MapPicture::State::failed;
    tell_owner(row);
    return;
  }
  Renderer& r = app().r();
  for (Pixels& px : d.halves) {
    ImageRef img =
        r.image_from_pixels(px, d.info.width, d.info.height, Sampling::linear, d.info.opaque);
    // Without a half the map is drawn from the larger level below it.
    if (!img) break;
    p->levels.push_back(MapPicture::Level{img, px.width(), px.height()});
    // Each half's pixels are dropped once its image is made, rather than all being held to the
    // end.
    px = Pixels();
  }
  // The drawing is optional; without one the picture still becomes ready.
  if (d.drawing)
    p->drawing = r.image_from_pixels(d.drawing, d.drawing_info.width, d.drawing_info.height,
                                     Sampling::nearest);
  d.drawing = Pixels();
  p->state = MapPicture::State::ready;
  tell_owner(row);
}

std::size_t MapImages::level_bytes() const {
  std::size_t n = 0;
  for (auto& p : pictures_) n += p.bytes();
  return n;
}

// No owner is set yet, so arrivals before set_owner go unannounced and the view has to look for
// them itself.
std::unique_ptr<MapImages> start_map_images(int row) {
  App& a = app();
  auto images =
      std::make_unique<MapImages>(a.background_work, map_viewport(), a.options().tile_cache_bytes);
  images->want(row, DecodePriority::current);
  return images;
}
