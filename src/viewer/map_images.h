#pragma once
#include <memory>
#include <vector>

#include "../core/background_work.h"
#include "../core/world.h"
#include "map_picture.h"
#include "map_tiles.h"

// The pictures of the map screen: the map on screen and its neighbours in the catalogue, each
// decoded off the frame thread at the size it is shown, and the tiles of the map on screen while
// it is zoomed in. It holds at most the current row and the rows beside it; letting go of a row
// cancels its decode and frees its textures. Decoded pixels arrive through the background work's
// poll step and are uploaded there; the map view named as the owner then hears of them. The
// pictures may be asked for before that view exists (on the tap that opens the map), and are
// handed to it when it is made.
class MapImages {
 public:
  MapImages(BackgroundWork& work, FitBox box, std::size_t tile_cache_bytes);
  ~MapImages();
  MapImages(const MapImages&) = delete;
  MapImages& operator=(const MapImages&) = delete;

  // The map view told of every arrival from now on.
  void set_owner(ComponentId owner) { owner_ = owner; }

  // Starts decoding a catalogue row's picture, or moves its waiting decode to a more urgent
  // priority. Rows outside the catalogue are ignored.
  void want(int row, DecodePriority priority);
  const MapPicture* find(int row) const;
  // Keeps the pictures (and tiles) of `row` and of the rows beside it, and lets go of the rest.
  void keep_around(int row);

  MapTiles& tiles() { return tiles_; }
  const MapTiles& tiles() const { return tiles_; }
  // Bytes of every decoded level held.
  std::size_t level_bytes() const;
  FitBox box() const { return box_; }

 private:
  // What a job's completions reach: nothing once the pictures are gone.
  struct Link {
    MapImages* images;
  };
  MapPicture* picture(int row, BackgroundWork::JobId job);
  // The fitted level of a row's decode, then the rest of it; both upload on the frame thread.
  void deliver_fitted(int row, BackgroundWork::JobId job, const ImageInfo& info,
                      const Pixels& level);
  void deliver(int row, BackgroundWork::JobId job, DecodedPicture& decoded);
  void tell_owner(int row) const;
  void forget(MapPicture& p);

  ComponentId owner_ = 0;
  BackgroundWork& work_;
  FitBox box_;
  std::vector<MapPicture> pictures_;
  MapTiles tiles_;
  std::shared_ptr<Link> link_;
};

// The pictures of a map about to open, its own row's decode started at once: what the library
// asks for on the tap, a frame before the map view exists.
std::unique_ptr<MapImages> start_map_images(int row);
