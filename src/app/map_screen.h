#pragma once
#include <memory>

class Component;
class MapImages;

// The map screen as one whole: its parts made together when a map opens, in the order they
// update and draw (the title bar's icons, the map view, the title bar), and destroyed together
// when it closes. The pictures of the map a tap is opening have their decode started on the tap
// and are handed to the map view made for that row.
class MapScreen {
 public:
  MapScreen();
  ~MapScreen();
  MapScreen(const MapScreen&) = delete;
  MapScreen& operator=(const MapScreen&) = delete;

  void prepare(int row);
  void open(int row);
  void close(Component* caller, int capture);

 private:
  // The pictures started for `row`, once; nothing when another row's were started.
  std::unique_ptr<MapImages> take_images(int row);

  std::unique_ptr<MapImages> opening_images_;
  int opening_row_ = -1;
};
