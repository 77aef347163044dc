#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/catalogue.h"
#include "dialogs/dialog.h"
#include "harness.h"
#include "settings/box_size_stepper.h"
#include "settings/settings_sheet.h"
#include "settings/settings_switch.h"

// The app started on the demo catalogue, with helpers that open the settings panel through its
// gear and press its rows, switch and stepper the way a finger does.
class SettingsTest : public ::testing::Test {
 public:
  explicit SettingsTest(HarnessOptions o = {}) : h(std::move(o)) {}
  AppHarness h;
  App& a() { return h.app(); }
  SettingsSheet* panel() { return a().world.find<SettingsSheet>(); }
  SettingsSwitch* date_switch() { return a().world.find<SettingsSwitch>(); }
  BoxSizeStepper* stepper() { return a().world.find<BoxSizeStepper>(); }
  double screen_w() { return a().screen.w; }
  double screen_h() { return a().screen.h; }

  void SetUp() override { h.frames(3); }

  float gear_x() { return static_cast<float>(a().screen.settings_icon_padding); }
  float gear_y() {
    return static_cast<float>(a().screen.status_bar_h + a().screen.banner_height / 2);
  }

  // Presses the gear and waits until the panel has arrived.
  void open_panel() {
    h.tap(gear_x(), std::min(gear_y(), static_cast<float>(a().screen.banner_height - 2)));
    for (int i = 0; i < 60 && panel()->sheet_state != "Out"; ++i) h.frames(1);
    ASSERT_EQ(panel()->sheet_state, "Out");
    h.frames(1);
  }
  // Waits until the panel has gone.
  void wait_hidden() {
    for (int i = 0; i < 60 && panel()->sheet_state != "Hidden"; ++i) h.frames(1);
    ASSERT_EQ(panel()->sheet_state, "Hidden");
  }

  // The row of an action id ("changePIN", "deleteAll", ...) or of a kind.
  SettingsSheet::Row row(const std::string& action) {
    for (const auto& r : panel()->rows())
      if (r.action == action) return r;
    ADD_FAILURE() << "no row " << action;
    return {};
  }
  SettingsSheet::Row row_of(SettingsSheet::RowKind kind) {
    for (const auto& r : panel()->rows())
      if (r.kind == kind) return r;
    ADD_FAILURE() << "no row of that kind";
    return {};
  }
  float middle(const SettingsSheet::Row& r) { return static_cast<float>(r.top + r.height / 2); }

  // A tap on a row, scrolling the row into view first when it lies below the screen.
  void tap_row(const std::string& action) {
    if (row(action).top + row(action).height > screen_h()) {
      h.drag(static_cast<float>(screen_w() / 2), static_cast<float>(screen_h() * 0.9),
             static_cast<float>(screen_w() / 2), static_cast<float>(screen_h() * 0.5), 10);
      h.frames(40);
    }
    h.tap(static_cast<float>(screen_w() / 2), middle(row(action)));
  }

  // The dialog on screen, once it takes presses.
  Dialog* dialog() {
    for (int i = 0; i < 15; ++i) {
      for (auto* d : a().world.all<Dialog>())
        if (!d->closing() && d->can_press) return d;
      h.frames(1);
    }
    return nullptr;
  }
  void press_dialog(Dialog* d, double fraction) {
    h.tap(static_cast<float>(d->x + d->body_width * fraction),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
  }

  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }
};
