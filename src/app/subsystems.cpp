/*
 * Fills the core's Subsystems interface with the app's own parts. The create overrides put
 * components into the world of the App they are given, the notice overrides pass on to free
 * functions, and the last two give access to navigation and the dialog routes. The only state is
 * the navigation object, which lives as long as this one.
 */
#include "subsystems.h"

#include "../core/store.h"
#include "../diagnostics/debug_panel.h"
#include "../dialogs/notices.h"
#include "../library/library_grid.h"
#include "../online/app_version_check.h"
#include "../online/pack_updater.h"
#include "../settings/settings_sheet.h"
#include "../text/phone_keyboard.h"
#include "app_navigation.h"
#include "dialog_routes.h"

namespace {

class TerravoSubsystems : public Subsystems {
 public:
  void create_system_components(App& a) override { make_phone_keyboard(a); }
  void create_standing_screens(App& a) override {
    a.world.create<LibraryGrid>();
    // The panel's box size stepper changes the library's boxes, which the panel cannot see.
    a.world.create<SettingsSheet>()->box_size_changed = [&a] {
      if (auto* library = a.world.find<LibraryGrid>())
        library->set_library_box_width();
      else
        store_save_key("data", "box_number_width", static_cast<double>(a.box_number_width));
    };
    if (a.debug_panel_enabled == 1) a.world.create<DebugPanel>();
  }
  // The leading colons are needed: inside the class the plain name would find this member, not the
  // free function.
  void queue_launch_notices(App&) override { ::queue_launch_notices(); }
  void welcome(App&) override { add_welcome_notice(); }
  void create_online_checks(App& a) override {
    a.world.create<AppVersionCheck>();
    a.world.create<PackUpdater>()->check();
  }
  void notify(App&, const std::string& id, const std::string& title,
              const std::string& text) override {
    add_notice(id, title, text, "message", "");
  }
  Navigation& navigation() override { return navigation_; }
  std::span<const DialogRoute> dialog_routes() const override { return app_dialog_routes(); }

 private:
  AppNavigation navigation_;
};

}  // namespace

std::unique_ptr<Subsystems> make_subsystems() { return std::make_unique<TerravoSubsystems>(); }
