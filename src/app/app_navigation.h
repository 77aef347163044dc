#pragma once
#include "../core/navigation.h"
#include "map_screen.h"

// The app's screens behind `Navigation`: the subsystems' own components, looked up in the world,
// and the map screen, made and closed as one whole.
class AppNavigation : public Navigation {
 public:
  void show_pin_screen(const std::string& mode) override;
  bool pin_screen_up() const override;
  bool map_screen_up() const override;
  void prepare_map_screen(int row) override;
  void open_map_screen(int row) override;
  void close_map_screen(Component* caller, int capture) override;
  void library_takes_presses() override;
  void draw_settings_gear() const override;
  LayoutRect settings_gear_rect() const override;
  LayoutRect settings_gear_touch() const override;
  void open_download_screen() override;
  bool download_screen_up() const override;
  bool settings_sheet_hidden() const override;
  bool pack_update_running() const override;
  bool pin_screen_up_after(ComponentId id) const override;
  void catalogue_changed() override;
  void start_screen_transition(const std::string& method) override;

 private:
  MapScreen map_screen_;
};
