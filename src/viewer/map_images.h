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
// cancels its decode and frees its textures. Decoded pixels reach the map view `owner` through
// the background work's poll step.
class MapImages {
 public:
  MapImages(ComponentId owner, BackgroundWork& work, FitBox box, std::size_t tile_cache_bytes)
      : owner_(owner), work_(work), box_(box), tiles_(work, tile_cache_bytes) {}
  ~MapImages();
  MapImages(const MapImages&) = delete;
  MapImages& operator=(const MapImages&) = delete;

  // Starts decoding a catalogue row's picture, or moves its waiting decode to a more urgent
  // priority. Rows outside the catalogue are ignored.
  void want(int row, DecodePriority priority);
  const MapPicture* find(int row) const;
  // Keeps the pictures (and tiles) of `row` and of the rows beside it, and lets go of the rest.
  void keep_around(int row);
  // The completion of a row's decode: uploads the pixels. Frame thread.
  void deliver(int row, DecodedPicture& decoded);
  // The decoder's own level of a row whose fitted picture is still being made.
  void deliver_preview(int row, const ImageInfo& info, const Pixels& level);

  MapTiles& tiles() { return tiles_; }
  const MapTiles& tiles() const { return tiles_; }
  // Bytes of every decoded level held.
  std::size_t level_bytes() const;
  FitBox box() const { return box_; }

 private:
  void forget(MapPicture& p);

  ComponentId owner_;
  BackgroundWork& work_;
  FitBox box_;
  std::vector<MapPicture> pictures_;
  MapTiles tiles_;
};
