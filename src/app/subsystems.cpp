/*
 * Connects the app core to its concrete screens, notices and online checks, so that the core can
 * start them through the Subsystems interface alone. App keeps the object and calls it again after
 * a restart, which is why it holds no state of its own and works on the App it is given.
 */
#include "subsystems.h"

#include "../core/store.h"
#include "../diagnostics/debug_panel.h"
#include "../dialogs/notifications.h"
#include "../library/draw_boxes_controller.h"
#include "../online/ini_app_version_update_check.h"
#include "../online/ini_map_updater.h"
#include "../settings/settings_sidebar.h"
#include "../text/phone_keyboard.h"

namespace {

class TerravoSubsystems : public Subsystems {
 public:
  void create_system_components(App& a) override { make_phone_keyboard(a); }
  void create_standing_screens(App& a) override {
    a.world.create<drawBoxes_controller>();
    // The panel's box size stepper changes the library's boxes, which the panel cannot see.
    a.world.create<settingsSidebar>()->box_size_changed = [&a] {
      // Looked up at each change, not kept as a pointer, since the library may not exist at that
      // moment; the new width is then saved directly.
      if (auto* library = a.world.find<drawBoxes_controller>())
        library->drawBoxesController_setBoxWidth();
      else
        ini_saveKey("data", "box_number_width", static_cast<double>(a.box_number_width));
    };
    if (a.debugController == 1) a.world.create<debugPanel>();
  }
  // The leading :: picks the free function; without it the method's own name would be found first.
  void queue_launch_notices(App&) override { ::queue_launch_notices(); }
  void welcome(App&) override { add_welcome_notice(); }
  void create_online_checks(App& a) override {
    a.world.create<ini_appVersionUpdateCheck>();
    a.world.create<ini_mapUpdater>()->check();
  }
  void notify(App&, const std::string& id, const std::string& title,
              const std::string& text) override {
    addNotification(id, title, text, "message", "");
  }
};

}  // namespace

std::unique_ptr<Subsystems> make_subsystems() { return std::make_unique<TerravoSubsystems>(); }
