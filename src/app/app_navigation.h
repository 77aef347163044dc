#pragma once
#include "../core/navigation.h"

// The app's screens behind `Navigation`: the subsystems' own components, looked up in the world.
class AppNavigation : public Navigation {
 public:
  void show_pin_screen(const std::string& mode) override;
  bool pin_screen_up() const override;
  bool map_screen_up() const override;
  void open_download_screen() override;
  bool download_screen_up() const override;
  bool settings_sheet_hidden() const override;
  bool pack_update_running() const override;
  bool pin_screen_up_after(ComponentId id) const override;
  void catalogue_changed() override;
  void library_takes_presses() override;
  void start_screen_transition(const std::string& method) override;
};
