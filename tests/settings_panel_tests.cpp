/*
 * Drives the settings panel through a simulated app: a test taps, drags or holds at screen
 * positions, lets frames run, then reads back the panel's state, screen pixels, the log and the
 * stored keys. A typical test calls open_panel first and then finds its target through row,
 * stepper, date_switch or dialog. Two values recur as the measure of success: sheet_state, which
 * goes from Hidden through slideUp to Out and through slideHome back to Hidden, and
 * input_gate.free, which is 0 while the panel holds the library. Parameterised tests take their
 * inputs and expected results from tables of named cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/store.h"
#include "kept_copies.h"
#include "library/library_grid.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "settings/pin_screen.h"
#include "settings_fixture.h"

namespace {

using Kind = SettingsSheet::RowKind;

// Reads a number from the store's file and not from the app's memory, so a test sees what a later
// start would load. store_settle comes first so that the saves just made are in the file when it
// is opened.
double stored(AppHarness& h, const char* section, const char* key) {
  store_settle();
  auto kf = key_file_open(h.data_dir() + "/game-data.ini");
  // The fallback is a value no test here expects, so a missing key fails the comparison and cannot
  // pass for a 0.
  return kf->read_real(section, key, -12345);
}

// The tolerance applies to each channel by itself and is inclusive: with the default of 2, a red
// of 190 or 194 matches 192 and 195 does not. A tolerance of 0 asks for the exact colour.
bool near(Rgba p, int r, int g, int b, int tolerance = 2) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

// ---- Geometry of the rows, on a phone and on a tablet ----

struct ScreenCase {
  const char* name;
  DeviceKind device;
  int width, height;
  // What the rows must come out as on this screen, in whole pixels.
  double row_height, row_gap, first_row_top;
};
// GoogleTest finds this overload through the argument's type and prints the case's name when a
// test fails; without it the message would show the struct's raw bytes. The other case types below
// have one for the same reason.
[[maybe_unused]] void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class SettingsGeometry : public SettingsTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // options() runs before any base class is constructed, so it must not touch the object. It can
  // be static because GetParam is static too, and GoogleTest sets the parameter before it creates
  // the fixture.
  SettingsGeometry() : SettingsTest(options()) {}
  static HarnessOptions options() {
    HarnessOptions o;
    o.device = GetParam().device;
    o.width = GetParam().width;
    o.height = GetParam().height;
    return o;
  }
};

struct RowShape {
  Kind kind;
  const char* text;
  const char* action;
  // Set for a row that another control or link follows directly, and false for the last one before
  // a gap or the footer.
  bool line;
  const char* icon;
  Colour icon_colour;
};
// The order counts beyond the comparison itself, because the geometry test also reaches rows by
// number: 0 is the box size, 1 the colour bar, 2 a gap, 3 the switch, 4 to 6 the links below it
// and 9 the export row. A row added or removed here shifts those numbers, and the test has to
// follow.
const RowShape expected_rows[] = {
    {Kind::bar_box_size, "Box Size", "boxSize", true, "", 0},
    {Kind::bar_colour, "", "", false, "", 0},
    {Kind::gap, "", "", false, "", 0},
    {Kind::bar_switch, "Show Last Used Date", "showLastDate", true, "", 0},
    {Kind::link, "Set up a PIN", "changePIN", true, "padlock", make_colour(64, 64, 64)},
    {Kind::link, "Rate This App", "rateApp", true, "star", make_colour(248, 176, 25)},
    {Kind::link, "Help / Terravo Website", "TR_WebLink", false, "info", make_colour(104, 227, 26)},
    {Kind::gap, "", "", false, "", 0},
    {Kind::link, "Import Notes", "importNotes", true, "share", make_colour(182, 3, 255)},
    {Kind::link, "Export Notes", "exportNotes", false, "share", make_colour(182, 3, 255)},
    {Kind::gap, "", "", false, "", 0},
    {Kind::link, "Delete all app data", "deleteAll", false, "trash", make_colour(215, 0, 0)},
    {Kind::footer, "", "", false, "", 0},
};

// Checks the layout twice: first the numbers the panel reports, then the pixels drawn at places
// worked out from those numbers. A row that is placed rightly but drawn elsewhere therefore still
// fails.
TEST_P(SettingsGeometry, RowsStandWhereTheyBelong) {
  const ScreenCase& c = GetParam();
  open_panel();
  SettingsSheet* p = panel();
  EXPECT_EQ(p->row_height, c.row_height);
  EXPECT_EQ(p->row_gap, c.row_gap);
  EXPECT_EQ(p->sheet_top(), std::round(0.35 * c.height));
  // On the phone case this is 10.3 * 67 + 7 * 24 = 858.1. The content height keeps its fraction,
  // unlike the row height and the gap, which are whole pixels.
  EXPECT_DOUBLE_EQ(p->content_height, 10.3 * c.row_height + 7 * c.row_gap);
  std::vector<SettingsSheet::Row> rows = p->rows();
  // Ends the test on a mismatch, since the loop and the numbered rows below would otherwise read
  // past the end of a shorter list.
  ASSERT_EQ(rows.size(), std::size(expected_rows));
  double top = c.first_row_top;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RowShape& want = expected_rows[i];
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(rows[i].kind, want.kind);
    EXPECT_EQ(rows[i].text, want.text);
    EXPECT_EQ(rows[i].action, want.action);
    EXPECT_EQ(rows[i].line, want.line);
    EXPECT_EQ(rows[i].icon, want.icon);
    EXPECT_EQ(rows[i].icon_colour, want.icon_colour);
    EXPECT_EQ(rows[i].top, top);
    // The footer is measured in gaps, not in row heights: 5 * 24 = 120 pixels on the phone.
    double height = want.kind == Kind::gap      ? c.row_gap
                    : want.kind == Kind::footer ? 5 * c.row_gap
                                                : c.row_height;
    EXPECT_EQ(rows[i].height, height);
    // A row must begin exactly where the one before it ends. On the phone the tops run 390, 457,
    // then the gap at 524 and the switch at 548, so one wrong height shows up in the rows after it
    // as well.
    top += height;
  }
  EXPECT_EQ(rows[9].icon_angle, 180) << "Export Notes shows the share icon turned over";

  // The controls sit in their rows' middles.
  ASSERT_NE(stepper(), nullptr);
  ASSERT_NE(date_switch(), nullptr);
  EXPECT_DOUBLE_EQ(stepper()->x, 0.76 * c.width);
  EXPECT_DOUBLE_EQ(stepper()->y, rows[0].top + c.row_height / 2);
  EXPECT_DOUBLE_EQ(stepper()->art_height, 0.65 * c.row_height);
  // The switch is placed on a whole pixel, while the stepper keeps its fraction: on the 768 wide
  // screen the switch stands at 634, from 633.6, and the stepper at 583.68.
  EXPECT_DOUBLE_EQ(date_switch()->x, std::round(0.825 * c.width));
  EXPECT_DOUBLE_EQ(date_switch()->y, rows[3].top + c.row_height / 2);
  EXPECT_DOUBLE_EQ(date_switch()->art_height, 0.65 * c.row_height);

  // What the screen shows: the sheet's colour in a gap, white rows, separators where the table
  // puts them, the shadow above the top and the colour circle in the theme colour.
  int x_mid = c.width / 2, x_edge = static_cast<int>(c.width * 0.98);
  EXPECT_TRUE(
      near(h.pixel(x_mid, static_cast<int>(rows[2].top + c.row_gap / 2)), 239, 239, 245, 0));
  EXPECT_TRUE(
      near(h.pixel(x_edge, static_cast<int>(rows[4].top + c.row_height / 2)), 255, 255, 255, 0));
  for (int i : {0, 3, 4, 5}) {
    // The separator is the row's last pixel line, which still belongs to the row: 390 + 67 - 1 =
    // 456 for row 0 on the phone.
    int bottom = static_cast<int>(rows[i].top + rows[i].height - 1);
    EXPECT_TRUE(near(h.pixel(x_mid, bottom), 170, 170, 170, 0)) << "line under row " << i;
    EXPECT_TRUE(near(h.pixel(static_cast<int>(c.width * 0.1), bottom), 255, 255, 255, 0))
        << "the line starts at 15 % of the width";
  }
  int below_help = static_cast<int>(rows[6].top + rows[6].height - 1);
  EXPECT_TRUE(near(h.pixel(x_mid, below_help), 255, 255, 255, 0)) << "no line under Help";
  // One pixel above the sheet. Only an upper limit is checked, as the shade depends on what lies
  // under the shadow.
  Rgba shadow = h.pixel(x_mid, static_cast<int>(p->sheet_top()) - 1);
  EXPECT_LT(shadow.r, 200);
  auto colour = p->colour_places(rows[1].top);
  EXPECT_TRUE(near(h.pixel(static_cast<int>(colour.circle_x), static_cast<int>(colour.circle_y)),
                   colour_red(a().settings.theme_colour), colour_green(a().settings.theme_colour),
                   colour_blue(a().settings.theme_colour)));
  EXPECT_DOUBLE_EQ(colour.circle_d, 0.65 * c.row_height);
  EXPECT_EQ(colour.bar_x2, std::round(0.9 * c.width));
  // The bar leaves room for the circle on its left. On the phone the circle is 43.55 across, so
  // the bar starts at 81 + 65.325, rounded to 146, and ends at 486.
  EXPECT_EQ(colour.bar_x1, std::round(0.15 * c.width + 1.5 * colour.circle_d));
}

// The last argument turns a case's name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, SettingsGeometry,
    ::testing::Values(ScreenCase{"phone_540x960", DeviceKind::desktop, 540, 960, 67, 24, 390},
                      ScreenCase{"ipad_768x1024", DeviceKind::ios, 768, 1024, 72, 26, 435},
                      ScreenCase{"android_tablet_1200x1920", DeviceKind::android, 1200, 1920, 134,
                                 48, 792}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Opening, closing, scrolling ----

using SettingsPanel = SettingsTest;

// Follows one full round: gear tapped, sheet up, press beside it, sheet gone. The gate must close
// with the tap itself and not when the slide ends, or the library could take touches during the
// slide.
TEST_F(SettingsPanel, TheGearSlidesThePanelUpAndHoldsTheLibrary) {
  Rgba grey = h.pixel(static_cast<int>(gear_x() + a().screen.banner_height * 0.12),
                      static_cast<int>(gear_y()));
  EXPECT_TRUE(near(grey, 192, 192, 192, 6));
  h.tap(gear_x(), gear_y());
  EXPECT_EQ(panel()->sheet_state, "slideUp");
  EXPECT_EQ(a().input_gate.free, 0);
  EXPECT_GT(panel()->sheet_offset_y, 0);
  // Two frames more than the slide lasts, so that the state has changed to Out by the time it is
  // read.
  h.frames(SettingsSheet::slide_frames + 2);
  EXPECT_EQ(panel()->sheet_state, "Out");
  EXPECT_EQ(panel()->sheet_offset_y, 0);
  // The same point as before the tap, so the change from grey to blue is the gear's own.
  Rgba blue = h.pixel(static_cast<int>(gear_x() + a().screen.banner_height * 0.12),
                      static_cast<int>(gear_y()));
  EXPECT_TRUE(near(blue, 21, 126, 251, 6));
  // The library's boxes above the sheet ignore taps while it is out: the press closes the panel.
  auto* lib = a().world.find<LibraryGrid>();
  auto box = lib->box_place(0, 0);
  h.tap(static_cast<float>(box.cx), static_cast<float>(box.cy));
  EXPECT_EQ(panel()->sheet_state, "slideHome");
  wait_hidden();
  // A tap that had leaked through to the library's box would get these frames to open its map;
  // only then does the check that no map is open mean something.
  h.frames(5);
  EXPECT_EQ(a().map_screen.open, 0);
  EXPECT_EQ(a().input_gate.free, 1);
  // The stepper and the switch exist only while the panel is out, so pointers to them must not be
  // kept across a close.
  EXPECT_EQ(date_switch(), nullptr);
  EXPECT_EQ(stepper(), nullptr);
}

// The gate works in both directions: the panel closes it for others, and the gear respects it when
// something else has closed it.
TEST_F(SettingsPanel, TheGearDoesNothingWhileTheLibraryIsHeld) {
  a().input_gate.free = 0;
  h.tap(gear_x(), gear_y());
  EXPECT_EQ(panel()->sheet_state, "Hidden");
}

struct PullCase {
  const char* name;
  double fraction;  // of the screen's height
  bool closes;
};
[[maybe_unused]] void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }
class SettingsPullDown : public SettingsTest, public ::testing::WithParamInterface<PullCase> {};

// Pulls the sheet down by part of the screen's height and lets go. The cases at 0.14 and 0.16 lie
// close on either side of the limit, and the others show that it is a threshold and not a band.
TEST_P(SettingsPullDown, ClosesOnlyPastFifteenPercent) {
  open_panel();
  float x = static_cast<float>(screen_w() / 2), y = middle(row("rateApp"));
  h.drag(x, y, x, y + static_cast<float>(GetParam().fraction * screen_h()), 12);
  // Long enough for either outcome: the slide out of view, or the spring back to an offset below
  // one pixel.
  h.frames(SettingsSheet::slide_frames + 40);
  if (GetParam().closes) {
    EXPECT_EQ(panel()->sheet_state, "Hidden");
    EXPECT_EQ(a().input_gate.free, 1);
  } else {
    EXPECT_EQ(panel()->sheet_state, "Out");
    EXPECT_LT(std::fabs(panel()->scroll.offset), 1) << "springs back";
    EXPECT_EQ(a().input_gate.free, 0);
  }
  // The pull starts on the rate row on purpose, so that the same touch also shows that a release
  // after a drag does not press the row under it.
  EXPECT_FALSE(logged("Settings action \"rateApp\"")) << "a drag is no tap";
}

INSTANTIATE_TEST_SUITE_P(Pulls, SettingsPullDown,
                         ::testing::Values(PullCase{"ten_percent_springs_back", 0.10, false},
                                           PullCase{"fourteen_percent_springs_back", 0.14, false},
                                           PullCase{"sixteen_percent_closes", 0.16, true},
                                           PullCase{"a_third_closes", 0.33, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsPanel, ScrollsWithAGlideAndSpringsBackFromTheEnd) {
  open_panel();
  SettingsSheet* p = panel();
  // The end: the content's bottom reached, or the sheet up against the banner, whichever is
  // further, so that no strip of the library shows between the banner and the sheet.
  double end = -(p->scroll_height() - p->visible_height);
  float x = static_cast<float>(screen_w() / 2), y = static_cast<float>(screen_h() * 0.85);
  // A quick push up: the content goes on moving after the finger has left.
  h.drag(x, y, x, y - 150, 3);
  double at_release = p->scroll.offset;
  h.frames(3);
  // Further up than at the release, with no finger down: only the glide can have moved it.
  EXPECT_LT(p->scroll.offset, at_release);
  h.frames(80);
  EXPECT_NEAR(p->scroll.offset, end, 1.5) << "rests at the end, not past it";
  // The same resting place measured on the screen: at the end of the scroll the sheet's top stands
  // right under the status bar and banner.
  EXPECT_NEAR(p->sheet_top(), a().screen.status_bar_h + a().screen.banner_height, 1.5)
      << "meets the banner";
  // Pushed far beyond the end, it comes back to it.
  h.drag(x, y, x, y - 400, 20);
  h.frames(5);
  h.frames(80);
  EXPECT_NEAR(p->scroll.offset, end, 1.5);
}

// BACK goes to the panel although the question lies over it. The question has to outlive the
// panel, and cancelling it afterwards must leave the library free, with nothing deleted.
TEST_F(SettingsPanel, BackClosesThePanelAndLeavesItsQuestion) {
  open_panel();
  tap_row("deleteAll");
  Dialog* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->body_title, "Delete All?");
  h.back();
  EXPECT_EQ(panel()->sheet_state, "slideHome");
  wait_hidden();
  // Looked up again because frames have run since the first pointer was taken.
  d = dialog();
  ASSERT_NE(d, nullptr) << "the question stays";
  EXPECT_EQ(d->body_title, "Delete All?");
  // The second argument picks the button across the dialog's width: 0.25 presses the left one and
  // 0.75 the right one.
  press_dialog(d, 0.25);  // "Cancel"
  h.frames(15);
  EXPECT_TRUE(a().world.all<Dialog>().empty());
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_FALSE(logged("Deleting all"));
}

// The counterpart of the test above: with the panel still out, closing the question must not open
// the gate, because the panel still holds it.
TEST_F(SettingsPanel, AQuestionClosedOverThePanelLeavesTheLibraryHeld) {
  open_panel();
  tap_row("importNotes");
  Dialog* d = dialog();
  ASSERT_NE(d, nullptr);
  press_dialog(d, 0.25);
  h.frames(15);
  EXPECT_TRUE(a().world.all<Dialog>().empty());
  EXPECT_EQ(panel()->sheet_state, "Out");
  EXPECT_EQ(a().input_gate.free, 0);
}

// ---- Taps on rows ----

struct TapCase {
  const char* name;
  float moved;  // pixels between press and release, straight down
  bool acts;
};
[[maybe_unused]] void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }
class SettingsTap : public SettingsTest, public ::testing::WithParamInterface<TapCase> {};

// Nine pixels of movement still count as a tap and ten do not. The press, the move and the release
// are split by frames so that the app sees them one after the other.
TEST_P(SettingsTap, OnlyATouchThatStaysPutActs) {
  open_panel();
  // A known text on the clipboard makes it visible whether the export ran: it is still there after
  // a scroll and replaced after a tap.
  a().sys().clipboard_set("untouched");
  float x = static_cast<float>(screen_w() / 2), y = middle(row("exportNotes"));
  h.down(0, x, y);
  h.frames(1);
  h.move(0, x, y + GetParam().moved);
  h.frames(1);
  h.up(0);
  h.frames(2);
  EXPECT_EQ(logged("Settings action \"exportNotes\""), GetParam().acts);
  EXPECT_EQ(a().sys().clipboard_get() != "untouched", GetParam().acts);
}

INSTANTIATE_TEST_SUITE_P(Moves, SettingsTap,
                         ::testing::Values(TapCase{"still", 0, true},
                                           TapCase{"nine_pixels", 9, true},
                                           TapCase{"ten_pixels_is_a_scroll", 10, false},
                                           TapCase{"forty_pixels_is_a_scroll", 40, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The pixel is taken at 97 % of the width, outside the band that accepts the touch, which shows
// that the held colour fills the row to its edge.
TEST_F(SettingsPanel, AHeldRowShowsItsHeldColour) {
  open_panel();
  auto r = row("rateApp");
  h.down(0, static_cast<float>(screen_w() / 2), middle(r));
  h.frames(1);
  EXPECT_TRUE(near(h.pixel(static_cast<int>(screen_w() * 0.97), static_cast<int>(middle(r))), 223,
                   222, 231, 0));
  // Only x changes here, so the row loses its held colour because of the band and not because the
  // finger moved to another row.
  h.move(0, static_cast<float>(screen_w() * 0.97), middle(r));
  h.frames(1);
  EXPECT_TRUE(near(h.pixel(static_cast<int>(screen_w() * 0.97), static_cast<int>(middle(r))), 255,
                   255, 255, 0))
      << "outside the band from 5 % to 95 % of the width the row is not held";
  h.up(0);
  h.frames(1);
}

// ---- The actions ----

class SettingsAction;

struct ActionCase {
  const char* name;
  const char* action;
  // Runs on the app before the panel opens, and may be null. Both members are plain function
  // pointers, so the lambdas in the table cannot capture anything and get what they need through
  // their argument.
  void (*arrange)(App&);
  void (*check)(SettingsAction&);
  // The action restarts the app, which starts its log afresh.
  bool restarts = false;
};
[[maybe_unused]] void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// The members are public because the check functions in the table are not members and work on the
// fixture from outside.
class SettingsAction : public SettingsTest, public ::testing::WithParamInterface<ActionCase> {
 public:
  void expect_question(const char* title, const char* text, const char* action, const char* left,
                       const char* right, const char* red) {
    Dialog* d = dialog();
    // A failed ASSERT leaves only this helper, not the test that called it. As nothing follows the
    // call in the checks that use it, that is enough.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, "question");
    EXPECT_EQ(d->body_title, title);
    EXPECT_EQ(d->body_text, text);
    EXPECT_EQ(d->action_id, action);
    EXPECT_EQ(d->left_button_text, left);
    EXPECT_EQ(d->right_button_text, right);
    EXPECT_EQ(d->red_text, red);
  }
};

// arrange has to come before open_panel, so that the panel opens on the prepared state; check runs
// right after the tap and lets more frames run itself where it needs them.
TEST_P(SettingsAction, DoesWhatItsRowSays) {
  const ActionCase& c = GetParam();
  if (c.arrange) c.arrange(a());
  open_panel();
  tap_row(c.action);
  // After a restart the log no longer holds the action's line, so the launch count stands in for
  // it: 0 on the first run, 1 once start-up has run again on the same store.
  if (c.restarts)
    EXPECT_EQ(a().facts.launch_count, 1) << "start-up ran again, as a later run";
  else
    EXPECT_TRUE(logged(std::string("Settings action \"") + c.action + "\": 0"));
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsAction,
    ::testing::Values(
        ActionCase{"set_up_a_pin_opens_the_set_up", "changePIN", nullptr,
                   [](SettingsAction& s) {
                     EXPECT_TRUE(s.logged("PIN screen requested: Initial-Setup"));
                     EXPECT_EQ(s.a().settings.pin_is_set, 0);
                   }},
        ActionCase{"change_pin_when_it_is_demanded", "changePIN",
                   [](App& app) {
                     // The PIN row has three outcomes: with no PIN it opens the set-up, with a PIN
                     // that is demanded it goes straight to changing it, and with a PIN that is
                     // not demanded it asks whether to change or delete. Deleting is thus offered
                     // only in the last.
                     app.settings.pin_is_set = 1;
                     app.settings.pin_required = 1;
                   },
                   [](SettingsAction& s) {
                     EXPECT_EQ(s.panel()->pin_row_label, "Change PIN");
                     EXPECT_TRUE(s.logged("PIN screen requested: Change-PIN"));
                   }},
        ActionCase{
            "change_or_delete_pin_asks", "changePIN", [](App& app) { app.settings.pin_is_set = 1; },
            [](SettingsAction& s) {
              EXPECT_EQ(s.panel()->pin_row_label, "Change / Delete PIN");
              s.expect_question("Delete/Change PIN", "Would you like to change or delete your PIN?",
                                "changeDeletePIN", "Delete", "Change", "left");
            }},
        ActionCase{"rate_opens_the_store_link_and_restarts", "rateApp",
                   [](App& app) { app.facts.rate_url = "https://example.org/store/terravo"; },
                   [](SettingsAction& s) {
                     s.h.frames(2);
                     ASSERT_EQ(s.a().sys().opened_urls().size(), 1u);
                     EXPECT_EQ(s.a().sys().opened_urls()[0], "https://example.org/store/terravo");
                     // The restart brings the panel back closed and the gate open, although the
                     // tap was made with the sheet out.
                     EXPECT_EQ(s.panel()->sheet_state, "Hidden");
                     EXPECT_EQ(s.a().input_gate.free, 1);
                   },
                   true},
        ActionCase{"rate_without_a_link_says_so", "rateApp", nullptr,
                   [](SettingsAction& s) {
                     Dialog* d = s.dialog();
                     ASSERT_NE(d, nullptr);
                     EXPECT_EQ(d->style, "message");
                     EXPECT_TRUE(s.a().sys().opened_urls().empty());
                     // Without a link the app stays as it is and shows a message, so this case
                     // must not be marked as restarting.
                     EXPECT_EQ(s.a().facts.launch_count, 0) << "no restart";
                   }},
        ActionCase{"help_opens_the_website_and_restarts", "TR_WebLink", nullptr,
                   [](SettingsAction& s) {
                     s.h.frames(2);
                     ASSERT_EQ(s.a().sys().opened_urls().size(), 1u);
                     EXPECT_EQ(s.a().sys().opened_urls()[0], s.a().web.help_url);
                   },
                   true},
        ActionCase{"export_copies_the_notes", "exportNotes", nullptr,
                   [](SettingsAction& s) {
                     Dialog* d = s.dialog();
                     ASSERT_NE(d, nullptr);
                     EXPECT_EQ(d->body_title, "Exported Notes");
                   }},
        ActionCase{"import_asks_first", "importNotes", nullptr,
                   [](SettingsAction& s) {
                     s.expect_question(
                         "Import Notes?",
                         "Importing overwrites old notes? This action cannot be undone. Continue?",
                         "importNotes", "Cancel", "Ok", "right");
                   }},
        ActionCase{"delete_all_asks_first", "deleteAll", nullptr,
                   [](SettingsAction& s) {
                     s.expect_question("Delete All?",
                                       "Are you sure you want to delete everything? This action "
                                       "cannot be undone.",
                                       "deleteAll", "Cancel", "Ok", "right");
                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsPanel, DeletingThePinShowsSetUpOnTheNextFrame) {
  a().settings.pin_is_set = 1;
  open_panel();
  EXPECT_EQ(panel()->pin_row_label, "Change / Delete PIN");
  tap_row("changePIN");
  Dialog* d = dialog();
  ASSERT_NE(d, nullptr);
  press_dialog(d, 0.25);  // "Delete"
  EXPECT_EQ(a().settings.pin_is_set, 0);
  EXPECT_EQ(stored(h, "data", "have_set_PIN"), 0);
  // The label is worked out again in a frame and not in the dialog's press, so one frame has to
  // pass before it is read.
  h.frames(1);
  EXPECT_EQ(panel()->pin_row_label, "Set up a PIN");
  EXPECT_EQ(row("changePIN").text, "Set up a PIN");
}

// A PIN set up from the panel: the PIN screen comes over the panel and, once saved, leaves it out
// with the library still held; the row then offers to change or delete the PIN.
TEST_F(SettingsPanel, APinSetUpFromThePanelReturnsToIt) {
  open_panel();
  tap_row("changePIN");
  h.frames(2);
  PinScreen* pin = a().world.find<PinScreen>();
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->action_id, "Initial-Setup");
  // A smaller depth lies nearer to the viewer.
  EXPECT_LT(pin->depth, panel()->depth) << "drawn above the panel";
  // The panel and its controls ignore touches under the PIN screen: BACK neither closes it.
  h.back();
  EXPECT_EQ(panel()->sheet_state, "Out");
  for (char digit : std::string("2580")) {
    // Keys are numbered from 0 for the digit 1, so 2, 5 and 8 become 1, 4 and 7. The digit 0 does
    // not fit that sum and has its own constant.
    auto k = pin->key_place(digit == '0' ? PinScreen::zero_key : digit - '1');
    h.tap(static_cast<float>(k.x), static_cast<float>(k.y));
  }
  auto save = pin->save_place();
  h.tap(static_cast<float>(save.x), static_cast<float>(save.y));
  // Waits up to 30 frames for the screen to go, so a screen that stays makes the assertion below
  // fail where an open loop would hang.
  for (int i = 0; i < 30 && a().world.exists<PinScreen>(); ++i) h.frames(1);
  ASSERT_FALSE(a().world.exists<PinScreen>());
  EXPECT_EQ(a().settings.pin_is_set, 1);
  EXPECT_EQ(panel()->sheet_state, "Out");
  EXPECT_EQ(a().input_gate.free, 0);
  EXPECT_EQ(panel()->pin_row_label, "Change / Delete PIN");
  EXPECT_FALSE(logged("2580")) << "the PIN never reaches the log";
  // With the PIN screen gone, BACK reaches the panel again and closes it, and only that frees the
  // library.
  h.back();
  wait_hidden();
  EXPECT_EQ(a().input_gate.free, 1);
}

struct DeleteCase {
  const char* name;
  bool empty_catalogue;
};
[[maybe_unused]] void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
class SettingsDeleteAll : public SettingsTest, public ::testing::WithParamInterface<DeleteCase> {};

// Sets up traces of use first, a stored PIN mark, a box count of 5, a drawing and kept copies, so
// that their absence afterwards comes from the deletion.
TEST_P(SettingsDeleteAll, OkStartsOverAsAFirstRun) {
  store_save_key("data", "have_set_PIN", 1.0);
  store_save_key("data", "box_number_width", 5.0);
  files::write_atomic(a().storage.drawings_folder + "0.png", "drawing");
  write_kept_copies(h.data_dir());
  open_panel();
  tap_row("deleteAll");
  Dialog* d = dialog();
  ASSERT_NE(d, nullptr);
  // The catalogue is emptied under the open question, as a damaged store would leave it.
  if (GetParam().empty_catalogue) a().tables.catalogue = Table(a().tables.catalogue_columns, 0);
  press_dialog(d, 0.75);  // "Ok"
  h.frames(3);
  EXPECT_TRUE(logged("Save location")) << "start-up ran again and made the folders anew";
  // An ordinary restart would count 1 here, as in the action tests; 0 means that start-up found no
  // earlier store.
  EXPECT_EQ(a().facts.launch_count, 0) << "a first run";
  EXPECT_EQ(stored(h, "data", "have_set_PIN"), 0);
  EXPECT_EQ(stored(h, "data", "box_number_width"), 8);
  EXPECT_FALSE(files::exists(a().storage.drawings_folder + "0.png"));
  EXPECT_EQ(kept_copies_left(h.data_dir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Catalogues, SettingsDeleteAll,
                         ::testing::Values(DeleteCase{"with_maps", false},
                                           DeleteCase{"empty_catalogue", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The stepper and the switch ----

struct StepCase {
  const char* name;
  int start;
  // Also the value the log line ends with, and the sign that shifts the tap from the stepper's
  // middle.
  int half;  // -1 left, 1 right
  int after;
};
[[maybe_unused]] void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class SettingsStepper : public SettingsTest, public ::testing::WithParamInterface<StepCase> {};

// The left half adds a box per row and the right half removes one, within 1 to 20. At either limit
// the count stays, but the library must still recompute and store it, or the mark of 99 would
// remain.
TEST_P(SettingsStepper, ChangesTheBoxesPerRowWithinOneAndTwenty) {
  const StepCase& c = GetParam();
  auto* lib = a().world.find<LibraryGrid>();
  a().settings.box_number_width = c.start;
  lib->set_library_box_width();
  // A mark in the store that only the library's recomputation overwrites.
  store_save_key("data", "box_number_width", 99.0);
  open_panel();
  BoxSizeStepper* s = stepper();
  ASSERT_NE(s, nullptr);
  // A quarter of the art's width from its centre is the middle of the pressed half.
  float x = static_cast<float>(s->x + c.half * s->art_width / 4);
  h.tap(x, static_cast<float>(s->y));
  EXPECT_EQ(a().settings.box_number_width, c.after);
  EXPECT_EQ(stored(h, "data", "box_number_width"), c.after) << "the library stored it";
  double gap = a().screen.w * 0.02;
  // A row holds n boxes and n + 1 gaps of 2 % of the width. With a width of 540 and 9 boxes the
  // gap is 10.8 and a box is 60 - 12 = 48, and 9 * 48 + 10 * 10.8 gives 540 again. The tolerance
  // leaves room for rounding.
  EXPECT_NEAR(lib->box_width, a().screen.w / c.after - (gap + gap / c.after), 2.6);
  EXPECT_TRUE(logged("Settings action \"boxSize\": " + std::to_string(c.half)));
  // The pressed half shows, then fades from five frames later.
  double& alpha = c.half < 0 ? s->left_alpha : s->right_alpha;
  EXPECT_EQ(alpha, 1);
  h.frames(BoxSizeStepper::fade_delay);
  EXPECT_LT(alpha, 1);
  h.frames(12);
  EXPECT_EQ(alpha, 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, SettingsStepper,
                         ::testing::Values(StepCase{"left_adds_a_box", 8, -1, 9},
                                           StepCase{"right_takes_one_away", 8, 1, 7},
                                           StepCase{"left_at_twenty_stays", 20, -1, 20},
                                           StepCase{"right_at_one_stays", 1, 1, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// Unlike the switch, the stepper has no waiting time: three quick presses on the left half count
// fully, from 8 to 11.
TEST_F(SettingsPanel, TheStepperTakesEveryPress) {
  open_panel();
  BoxSizeStepper* s = stepper();
  for (int i = 0; i < 3; ++i)
    h.tap(static_cast<float>(s->x - s->art_width / 4), static_cast<float>(s->y));
  EXPECT_EQ(a().settings.box_number_width, 11);
}

// The switch acts when the finger goes down, and neither the 80 pixels of movement nor the release
// may toggle it a second time.
TEST_F(SettingsPanel, ADragThatStartsOnTheSwitchTogglesItAtThePress) {
  ASSERT_EQ(a().settings.show_last_opened_date, 1);
  open_panel();
  SettingsSwitch* sw = date_switch();
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->state, 1);
  EXPECT_EQ(sw->knob, 1) << "an on switch starts on, without moving";
  EXPECT_EQ(sw->overlay_alpha, 1);
  float x = static_cast<float>(sw->x), y = static_cast<float>(sw->y);
  h.down(0, x, y);
  h.frames(1);
  EXPECT_EQ(sw->state, 0);
  EXPECT_EQ(a().settings.show_last_opened_date, 0);
  EXPECT_EQ(stored(h, "data", "showLastOpenedDate"), 0);
  EXPECT_TRUE(logged("Settings action \"showLastDate\": 0"));
  for (int i = 1; i <= 10; ++i) {
    h.move(0, x, y - 8 * i);
    h.frames(1);
  }
  h.up(0);
  h.frames(1);
  EXPECT_EQ(sw->state, 0);
  // The knob travels over half a second, and presses wait as long.
  h.frames(SettingsSwitch::move_frames - 14);
  EXPECT_GT(sw->knob, 0);
  EXPECT_TRUE(sw->moving());
  h.frames(20);
  EXPECT_EQ(sw->knob, 0);
  EXPECT_EQ(sw->overlay_alpha, 0);
  EXPECT_EQ(sw->locked, 0);
}

TEST_F(SettingsPanel, TheSwitchIgnoresPressesForHalfASecond) {
  open_panel();
  SettingsSwitch* sw = date_switch();
  float x = static_cast<float>(sw->x), y = static_cast<float>(sw->y);
  h.tap(x, y);
  EXPECT_EQ(sw->state, 0);
  h.frames(10);
  h.tap(x, y);
  EXPECT_EQ(sw->state, 0) << "still locked";
  // Counted from the ignored press, which must not have started the wait again; the next press
  // then counts.
  h.frames(SettingsSwitch::move_frames);
  h.tap(x, y);
  EXPECT_EQ(sw->state, 1);
  EXPECT_EQ(a().settings.show_last_opened_date, 1);
  EXPECT_EQ(stored(h, "data", "showLastOpenedDate"), 1);
}

// The controls check for an open question themselves: they lie outside the dialog's box, so it
// does not cover them. Both must keep their first values, 1 and 8.
TEST_F(SettingsPanel, AQuestionUpStopsRowsSwitchAndStepper) {
  open_panel();
  tap_row("importNotes");
  ASSERT_NE(dialog(), nullptr);
  SettingsSwitch* sw = date_switch();
  BoxSizeStepper* s = stepper();
  // Presses beside the dialog's box, where the controls are.
  h.tap(static_cast<float>(sw->x), static_cast<float>(sw->y));
  h.tap(static_cast<float>(s->x + s->art_width / 4), static_cast<float>(s->y));
  EXPECT_EQ(sw->state, 1);
  EXPECT_EQ(a().settings.box_number_width, 8);
}

// ---- The theme colour ----

TEST_F(SettingsPanel, TheColourBarSetsTheThemeAndStoresItAtTheRelease) {
  open_panel();
  SettingsSheet* p = panel();
  auto places = p->colour_places(row_of(Kind::bar_colour).top);
  float y = static_cast<float>((places.bar_y1 + places.bar_y2) / 2);
  float x = static_cast<float>(places.bar_x1 + 0.74 * (places.bar_x2 - places.bar_x1));
  Colour before = a().settings.theme_colour;
  double offset = p->scroll.offset;
  h.down(0, x, y);
  h.frames(1);
  // The picked colour is the bar's as drawn on the screen.
  Rgba shown = h.pixel(static_cast<int>(x), static_cast<int>(y));
  Colour picked = a().settings.theme_colour;
  EXPECT_NE(picked, before);
  EXPECT_TRUE(near(shown, colour_red(picked), colour_green(picked), colour_blue(picked), 1));
  EXPECT_EQ(p->colour_unsaved, 1);
  // Scrolling is switched off while a colour is being picked and must come back at the release, or
  // the panel would stay stuck.
  EXPECT_EQ(p->can_scroll, 0);
  // Moving along the bar keeps picking, and the content stays where it is.
  h.move(0, x - 40, y + 3);
  h.frames(1);
  EXPECT_NE(a().settings.theme_colour, picked);
  EXPECT_EQ(p->scroll.offset, offset);
  EXPECT_EQ(stored(h, "data", "global.userCol_theme"), before) << "stored only at the release";
  Colour last = a().settings.theme_colour;
  h.up(0);
  h.frames(1);
  EXPECT_EQ(stored(h, "data", "global.userCol_theme"), last);
  EXPECT_EQ(p->colour_unsaved, 0);
  EXPECT_EQ(p->can_scroll, 1);
  // The library draws its boxes in it.
  h.back();
  wait_hidden();
  h.frames(1);
  auto box = a().world.find<LibraryGrid>()->box_place(0, 0);
  // Left of the box's centre by 0.4 of its width, which is still inside, as its edge is at 0.5.
  Rgba px = h.pixel(static_cast<int>(box.cx - 0.4 * a().world.find<LibraryGrid>()->box_width),
                    static_cast<int>(box.cy));
  EXPECT_TRUE(near(px, colour_red(last), colour_green(last), colour_blue(last), 2));
}

}  // namespace
