// Where the icons of the title bars answer on a phone whose status bar sits above the bar (iOS,
// 1242 x 2208): over the whole height the icon is drawn, not in the status bar above it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "annotations_fixture.h"
#include "settings/settings_sheet.h"

namespace {

enum class Icon { notes, paint, dnc, back };
// Where in the icon's column the press lands: its drawn top or bottom row, or the status bar.
enum class Row { icon_top, icon_bottom, status_bar };

// One press and whether it should be answered. Both suites below use it; the gear suite does not
// read the icon.
struct TouchCase {
  const char* name;
  Icon icon;
  Row row;
  bool answers;
};
// Lets gtest print the case's name in place of the raw bytes of the struct.
[[maybe_unused]] void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class TitleBarTouch : public MapScreenTest, public ::testing::WithParamInterface<TouchCase> {
 protected:
  void SetUp() override {
    launch({.device = DeviceKind::ios, .width = 1242, .height = 2208});
    // Set before the map is opened, so that the do-not-call icon is there for its cases.
    a().settings.can_show_do_not_call = 1;
    open_row(0);
  }
};

// Turns a row into a y on the screen, with icon_y as the middle of the icon. The edges are rounded
// inwards and moved one more pixel in, so the press is surely on the icon: a middle of 100 and a
// height of 41 give 81 for the top and 119 for the bottom. The status bar row is the middle of
// that bar.
double press_y(const App& a, Row row, double icon_y, double icon_height) {
  switch (row) {
    case Row::icon_top: return std::ceil(icon_y - icon_height / 2) + 1;
    case Row::icon_bottom: return std::floor(icon_y + icon_height / 2) - 1;
    case Row::status_bar: return a.screen.status_bar_h / 2;
  }
  // Not reached for the three rows; it gives the function a value on the path after the switch.
  return 0;
}

TEST_P(TitleBarTouch, AnswersOverTheDrawnIconOnly) {
  const TouchCase& c = GetParam();
  // Without a status bar of some height, the status bar cases would have no area of their own to
  // press.
  ASSERT_GT(a().screen.status_bar_h, 20) << "the iOS status bar lies above the title bar";
  auto* back = a().world.find<MapBackButton>();
  // The icons are of different classes, so each branch is cast to the common base to give the
  // conditional one type.
  const BarIcon* icon = c.icon == Icon::notes   ? static_cast<const BarIcon*>(notes_icon())
                        : c.icon == Icon::paint ? static_cast<const BarIcon*>(paint())
                        : c.icon == Icon::dnc   ? static_cast<const BarIcon*>(dnc())
                                                : static_cast<const BarIcon*>(back);
  ASSERT_NE(icon, nullptr);
  double y = press_y(a(), c.row, icon->y, icon->height);
  double top = icon->y - icon->height / 2, bottom = icon->y + icon->height / 2;
  // The id is taken before the tap because the button may be destroyed by it. Looking the id up
  // afterwards gives null for a button that is gone, where the old pointer would dangle.
  ComponentId back_id = back->id();
  h().tap(static_cast<float>(icon->x), static_cast<float>(y));
  h().frames(2);
  // The back button closes the map screen, itself with it.
  auto* still = a().world.get<MapBackButton>(back_id);
  // Each icon shows its answer differently: notes opens the editor, paint becomes active, and the
  // do-not-call icon is marked as pressed. Back counts as answered when the button is gone or its
  // can has dropped to 0.
  bool answered = c.icon == Icon::notes   ? editor() != nullptr
                  : c.icon == Icon::paint ? paint()->active == 1
                  : c.icon == Icon::dnc   ? dnc()->pressed == 1
                                          : !still || still->can == 0;
  EXPECT_EQ(answered, c.answers) << "press at y " << y << ", icon drawn from " << top << " to "
                                 << bottom;
}

// Each icon is pressed in its top row, its bottom row and the status bar, and just the last must
// go unanswered.
INSTANTIATE_TEST_SUITE_P(
    Icons, TitleBarTouch,
    ::testing::Values(TouchCase{"NotesTop", Icon::notes, Row::icon_top, true},
                      TouchCase{"NotesBottom", Icon::notes, Row::icon_bottom, true},
                      TouchCase{"NotesStatusBar", Icon::notes, Row::status_bar, false},
                      TouchCase{"PaintTop", Icon::paint, Row::icon_top, true},
                      TouchCase{"PaintBottom", Icon::paint, Row::icon_bottom, true},
                      TouchCase{"PaintStatusBar", Icon::paint, Row::status_bar, false},
                      TouchCase{"DncTop", Icon::dnc, Row::icon_top, true},
                      TouchCase{"DncBottom", Icon::dnc, Row::icon_bottom, true},
                      TouchCase{"DncStatusBar", Icon::dnc, Row::status_bar, false},
                      TouchCase{"BackTop", Icon::back, Row::icon_top, true},
                      TouchCase{"BackBottom", Icon::back, Row::icon_bottom, true},
                      TouchCase{"BackStatusBar", Icon::back, Row::status_bar, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The library's gear, drawn half the bar's height tall in the middle of the bar.
class GearTouch : public ::testing::TestWithParam<TouchCase> {};

// The gear's place is worked out from the screen's measures instead of read from an icon. With a
// status bar of 60 and a banner of 120, the gear is 60 tall around 120, so it is drawn from 90 to
// 150 and pressed at 91 and 149, while the status bar press lands at 30.
TEST_P(GearTouch, AnswersOverTheDrawnIconOnly) {
  const TouchCase& c = GetParam();
  AppHarness h({.device = DeviceKind::ios, .width = 1242, .height = 2208});
  h.frames(3);
  App& a = h.app();
  double size = a.screen.banner_height / 2,
         centre = a.screen.status_bar_h + a.screen.banner_height / 2;
  double y = press_y(a, c.row, centre, size);
  h.tap(static_cast<float>(a.screen.settings_icon_padding), static_cast<float>(y));
  h.frames(2);
  auto* panel = a.world.find<SettingsSheet>();
  // The sheet exists whether or not it is open, so the answer is read from its state and not from
  // its presence.
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->sheet_state != "Hidden", c.answers) << "press at y " << y;
}

// Icon::notes only fills the field here.
INSTANTIATE_TEST_SUITE_P(Library, GearTouch,
                         ::testing::Values(TouchCase{"Top", Icon::notes, Row::icon_top, true},
                                           TouchCase{"Bottom", Icon::notes, Row::icon_bottom, true},
                                           TouchCase{"StatusBar", Icon::notes, Row::status_bar,
                                                     false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
