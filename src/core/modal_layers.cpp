#include "modal_layers.h"

#include "../dialogs/notification.h"
#include "../online/init_map_downloader.h"
#include "../settings/pin_screen.h"
#include "../settings/settings_sidebar.h"
#include "../viewer/map_display.h"
#include "app.h"

bool dialog_exists() { return app().world.exists<notification>(); }
bool pin_screen_exists() { return app().world.exists<pinScreen>(); }
bool settings_hidden() {
  auto* s = app().world.find<settingsSidebar>();
  return !s || s->settState == "Hidden";
}
bool downloader_exists() { return app().world.exists<init_mapDownloader>(); }
bool map_view_exists() { return app().world.exists<mapDisplay>(); }
bool modal_layer_up() { return dialog_exists() || pin_screen_exists() || !settings_hidden(); }
