/*
 * Checks that while a layer covering the screen is up, touches and BACK do not reach the library,
 * the map screen or the inbox beneath it. Each test runs once for each entry of the table: it
 * prepares the screen, raises the layer, acts on a control underneath and compares the state with
 * what it was before. The last test asks modal_layer_up directly as a settings sheet is created,
 * shown and destroyed.
 */
#include <gtest/gtest.h>

#include "core/modal_layers.h"
#include "dialogs/dialog.h"
#include "dialogs/inbox.h"
#include "dialogs/notices.h"
#include "dialogs/show_dialog.h"
#include "online/pack_updater.h"
#include "settings/pin_screen.h"
#include "settings/settings_sheet.h"
#include "viewer_fixture.h"

namespace {

// Each layer that takes every touch, raised the way its owner raises it.
struct Layer {
  const char* name;
  void (*raise)(App&);
};

const Layer layers[] = {
    {"dialog", [](App&) { show_dialog("message", "Hello", "World"); }},
    {"pin_screen", [](App& a) { a.world.create<PinScreen>(); }},
    {"settings_panel", [](App& a) { a.world.create<SettingsSheet>()->sheet_state = "Shown"; }},
    {"updater", [](App& a) { a.world.create<PackUpdater>()->holds_screen = 1; }},
};

// ViewerTest is a GoogleTest fixture already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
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
  auto* back = a().world.find<MapBackButton>();
  ASSERT_NE(back, nullptr);
  h.tap(static_cast<float>(back->x), static_cast<float>(back->y));
  h.back();
  // The third way out after the button and BACK: a drag from 2 pixels off the left edge to 80% of
  // the width.
  h.drag(2, static_cast<float>(screen_h() / 2), static_cast<float>(screen_w() * 0.8),
         static_cast<float>(screen_h() / 2), 10);
  h.frames(40);
  EXPECT_NE(map(), nullptr);
  EXPECT_EQ(bar()->page_offset, 0);
}

TEST_P(ModalLayer, TheMapViewIgnoresADoubleTap) {
  open_row(1);
  double before = map()->image_xscale;
  raise();
  h.tap(static_cast<float>(screen_w() / 2), static_cast<float>(screen_h() / 2));
  h.frames(3);
  h.tap(static_cast<float>(screen_w() / 2), static_cast<float>(screen_h() / 2));
  h.frames(40);
  EXPECT_DOUBLE_EQ(map()->image_xscale, before);
}

TEST_P(ModalLayer, TheInboxOpensNoNotice) {
  a().facts.maps_downloaded = 1;
  add_notice("07", "Notice", "A notice for the badge", "message", "");
  request_inbox_recount();
  h.frames(2);
  auto* inbox = a().world.find<Inbox>();
  ASSERT_NE(inbox, nullptr);
  int unread = inbox->unread_count;
  ASSERT_GE(unread, 1);
  raise();
  // Counted after the layer is raised, because in the "dialog" case the layer is itself a Dialog.
  auto dialogs_before = a().world.all<Dialog>().size();
  h.tap(static_cast<float>(inbox->x), static_cast<float>(inbox->y));
  h.frames(5);
  EXPECT_EQ(a().world.all<Dialog>().size(), dialogs_before);
  EXPECT_EQ(inbox->unread_count, unread);
}

INSTANTIATE_TEST_SUITE_P(EachLayer, ModalLayer, ::testing::ValuesIn(layers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ModalLayerQuestion, IsAnsweredByTheComponentsThemselves) {
  AppHarness h;
  h.frames(2);
  EXPECT_FALSE(modal_layer_up());
  auto* panel = h.app().world.create<SettingsSheet>();
  // A sheet that merely exists does not block touches; its sheet_state decides. Destroying it
  // while still "Shown" must also end the block, so nothing may remember the earlier answer.
  EXPECT_FALSE(modal_layer_up());
  panel->sheet_state = "Shown";
  EXPECT_TRUE(modal_layer_up());
  h.app().world.destroy(panel);
  EXPECT_FALSE(modal_layer_up());
}

}  // namespace
