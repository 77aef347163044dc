#include "map_images.h"

#include <algorithm>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "map_display.h"

namespace {
// Column 1 names the row's saved drawing: "" or 0 when it has none.
std::string drawing_path(int row) {
  App& a = app();
  if (!a.saveMapDrawings) return "";
  std::string d = a.mapData.text(col::drawing, row);
  return d.empty() || d == "0" ? "" : a.image_path(d);
}
}  // namespace

MapImages::~MapImages() {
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

void MapImages::want(int row, DecodePriority priority) {
  App& a = app();
  if (row < 0 || row >= a.mapData.height()) return;
  for (auto& p : pictures_)
    if (p.row == row) {
      if (!p.settled()) work_.set_priority(p.job, static_cast<int>(priority));
      return;
    }
  MapPicture p;
  p.row = row;
  p.fs_path = a.image_path(a.mapData.text(col::image, row));
  ImageDecoder* decoder = &a.image_decoder();
  FitBox box = box_;
  ComponentId owner = owner_;
  std::string path = p.fs_path, drawing = drawing_path(row);
  // The map on screen shows the decoder's level as soon as it is there.
  bool with_preview = priority == DecodePriority::current;
  p.job = work_.post(static_cast<int>(priority), [=](BackgroundWork::Context& job) {
    PicturePreview preview;
    if (with_preview)
      preview = [&job, owner, row](const ImageInfo& info, std::shared_ptr<const Pixels> level) {
        job.report([owner, row, info, level] {
          if (auto* map = app().world.get<mapDisplay>(owner))
            map->picture_previewed(row, info, *level);
        });
      };
    auto decoded = std::make_shared<DecodedPicture>(
        decode_map_picture(*decoder, path, drawing, box, job.cancelled(), preview));
    return BackgroundWork::Completion([owner, row, decoded] {
      if (auto* map = app().world.get<mapDisplay>(owner)) map->picture_decoded(row, *decoded);
    });
  });
  pictures_.push_back(std::move(p));
}

void MapImages::keep_around(int row) {
  for (auto& p : pictures_)
    if (p.row < row - 1 || p.row > row + 1) forget(p);
  std::erase_if(pictures_,
                [row](const MapPicture& p) { return p.row < row - 1 || p.row > row + 1; });
  tiles_.keep_rows(row - 1, row + 1);
}

void MapImages::deliver(int row, DecodedPicture& d) {
  auto it = std::find_if(pictures_.begin(), pictures_.end(),
                         [row](const MapPicture& p) { return p.row == row; });
  if (it == pictures_.end() || it->settled()) return;
  MapPicture& p = *it;
  p.info = d.info;
  p.state = MapPicture::State::failed;
  p.levels.clear();
  if (d.status != DecodeStatus::ok) {
    DM("Map image not shown: " + p.fs_path + ": " + describe(d.status));
    return;
  }
  Renderer& r = app().r();
  for (Pixels& px : d.levels) {
    ImageRef img = r.image_from_pixels(px, d.info.width, d.info.height, Sampling::linear);
    if (!img) {
      DM("Map image not shown: " + p.fs_path + ": no texture for it");
      p.levels.clear();
      return;
    }
    p.levels.push_back(MapPicture::Level{img, px.width(), px.height()});
    px = Pixels();
  }
  if (d.drawing)
    p.drawing = r.image_from_pixels(d.drawing, d.drawing_info.width, d.drawing_info.height,
                                    Sampling::nearest);
  d.drawing = Pixels();
  p.state = MapPicture::State::ready;
}

void MapImages::deliver_preview(int row, const ImageInfo& info, const Pixels& level) {
  auto it = std::find_if(pictures_.begin(), pictures_.end(),
                         [row](const MapPicture& p) { return p.row == row; });
  if (it == pictures_.end() || it->state != MapPicture::State::decoding) return;
  ImageRef img = app().r().image_from_pixels(level, info.width, info.height, Sampling::linear);
  if (!img) return;
  it->info = info;
  it->levels.push_back(MapPicture::Level{img, level.width(), level.height()});
  it->state = MapPicture::State::previewing;
}

std::size_t MapImages::level_bytes() const {
  std::size_t n = 0;
  for (auto& p : pictures_) n += p.bytes();
  return n;
}
