/*
 * Raises each screen-covering layer over the library or an open map, sends taps, back and drags
 * through the harness, and checks that nothing underneath reacted. Every parameterised test runs
 * once per entry of the layer table. Maps are opened and starting values read before raise(),
 * since afterwards the layer takes the input. The last test queries modal_layer_up() directly.
 */
#include <gtest/gtest.h>

#include "core/modal_layers.h"
#include "dialogs/display_notification.h"
#include "dialogs/notification.h"
#include "dialogs/notification_controller.h"
#include "dialogs/notifications.h"
#include "online/ini_map_updater.h"
#include "settings/pin_screen.h"
#include "settings/settings_sidebar.h"
#include "viewer_fixture.h"

namespace {

// Each layer that takes every touch, raised the way its owner raises it.
struct Layer {
  const char* name;
  void (*raise)(App&);
};

// Creating the object is not enough for the settings panel, which counts only once its state is
// "Shown".
const Layer layers[] = {
    {"dialog", [](App&) { display_notification("message", "Hello", "World"); }},
    {"pin_screen", [](App& a) { a.world.create<pinScreen>(); }},
    {"settings_panel", [](App& a) { a.world.create<settingsSidebar>()->settState = "Shown"; }},
    {"updater", [](App& a) { a.world.create<ini_mapUpdater>()->holds_screen = 1; }},
};

class ModalLayer : public ViewerTest, public ::testing::WithParamInterface<Layer> {
 protected:
  void raise() {
    GetParam().raise(a());
    h.frames(12);  // a dialog fades in before it takes presses
    ASSERT_TRUE(modal_layer_up());
  }
};

TEST_P(ModalLayer, TheLibraryOpensNoMap) {
  raise();
  auto place = lib()->box_place(0, 1);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  h.frames(30);
  EXPECT_EQ(map(), nullptr);
}

TEST_P(ModalLayer, TheTitleBarKeepsTheMapOpen) {
  open_row(1);
  raise();
  auto* back = a().world.find<map_backButton>();
  ASSERT_NE(back, nullptr);
  h.tap(static_cast<float>(back->x), static_cast<float>(back->y));
  h.back();
  // Drags from x = 2 at the left edge to 80% of the width, the third way of leaving the map after
  // the button and back.
  h.drag(2, static_cast<float>(H() / 2), static_cast<float>(W() * 0.8), static_cast<float>(H() / 2),
         10);
  h.frames(40);
  EXPECT_NE(map(), nullptr);
  EXPECT_EQ(bar()->X, 0);
}

TEST_P(ModalLayer, TheMapViewIgnoresADoubleTap) {
  open_row(1);
  double before = map()->image_xscale;
  raise();
  h.tap(static_cast<float>(W() / 2), static_cast<float>(H() / 2));
  // A short gap, so that the two taps count as one double tap.
  h.frames(3);
  h.tap(static_cast<float>(W() / 2), static_cast<float>(H() / 2));
  h.frames(40);
  EXPECT_DOUBLE_EQ(map()->image_xscale, before);
}

TEST_P(ModalLayer, TheInboxOpensNoNotice) {
  a().mapsDownloaded = 1;
  addNotification("07", "Notice", "A notice for the badge", "message", "");
  request_notification_recount();
  h.frames(2);
  auto* inbox = a().world.find<notificationController>();
  ASSERT_NE(inbox, nullptr);
  int unread = inbox->iconNum;
  ASSERT_GE(unread, 1);
  raise();
  // Counted after raise(), because the layer may itself be a notification; only one opened by the
  // tap should make a difference.
  auto dialogs_before = a().world.all<notification>().size();
  h.tap(static_cast<float>(inbox->x), static_cast<float>(inbox->y));
  h.frames(5);
  EXPECT_EQ(a().world.all<notification>().size(), dialogs_before);
  EXPECT_EQ(inbox->iconNum, unread);
}

INSTANTIATE_TEST_SUITE_P(EachLayer, ModalLayer, ::testing::ValuesIn(layers),
                         [](const auto& p) { return std::string(p.param.name); });

// No frames run between the changes, so each answer must come from the components' present state:
// a panel not yet shown doesn't count, and a destroyed one stops counting at once.
TEST(ModalLayerQuestion, IsAnsweredByTheComponentsThemselves) {
  AppHarness h;
  h.frames(2);
  EXPECT_FALSE(modal_layer_up());
  auto* panel = h.app().world.create<settingsSidebar>();
  EXPECT_FALSE(modal_layer_up());
  panel->settState = "Shown";
  EXPECT_TRUE(modal_layer_up());
  h.app().world.destroy(panel);
  EXPECT_FALSE(modal_layer_up());
}

}  // namespace
