/*
 * Checks the dialog box itself: its defaults, its layout in each style, when presses count, how it
 * fades, what it draws and when it lets go of the input gate. Tests raise a dialog between frames,
 * step the harness by exact frame counts and read the dialog's fields or the drawn pixels. A
 * dialog passes through a fixed course: the request closes the gate, the first frame sets up the
 * style, the tenth ends the fade-in, a release on a button starts closing, and ten frames later it
 * is gone. Positions of input dialogs must therefore be read after the first frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "settings/pin_screen.h"
#include "settings/settings_sheet.h"

namespace {

// The library is up and idle; dialogs are raised between frames, as an owner's timer would.
class DialogBox : public ::testing::Test {
 protected:
  void SetUp() override { h.frames(3); }

  // Null stands for no dialog and also for more than one, so it suits tests that raise a single
  // dialog.
  Dialog* only_dialog() {
    auto all = h.app().world.all<Dialog>();
    return all.size() == 1 ? all[0] : nullptr;
  }
  // The row hangs directly below the body, so the result changes when an input dialog switches to
  // its tall body. It is computed afresh on each call for that reason.
  double row_middle(const Dialog* d) { return d->y + d->body_height + d->button_height / 2; }
  void tap_left(const Dialog* d) {
    h.tap(static_cast<float>(d->x + d->body_width * 0.25), static_cast<float>(row_middle(d)));
  }
  void tap_right(const Dialog* d) {
    h.tap(static_cast<float>(d->x + d->body_width * 0.75), static_cast<float>(row_middle(d)));
  }
  bool logged(const std::string& s) { return h.app().log.text.find(s) != std::string::npos; }

  AppHarness h;
};

TEST_F(DialogBox, BareRequestTakesTheDefaults) {
  Dialog* d = show_dialog();
  EXPECT_EQ(d->style, "message");
  EXPECT_EQ(d->body_title, "error");
  EXPECT_EQ(d->body_text, "[undefined]");
  EXPECT_EQ(d->link_url, "");
  EXPECT_EQ(d->action_id, "");
  EXPECT_EQ(d->red_text, "none");
  EXPECT_EQ(d->left_button_text, "Cancel");
  EXPECT_EQ(d->right_button_text, "Ok");
  EXPECT_EQ(d->main_button_text, "Ok");
  // No frame has run since the request, so the gate is closed by the call itself and not by the
  // dialog's first step.
  EXPECT_EQ(h.app().input_gate.free, 0);
}

// Pairs the labels asked for with those shown, because an input dialog drops the caller's labels:
// "No way" and "Sure" come out as "Cancel" and "Ok".
struct StyleCase {
  const char* style;
  const char* left_asked;
  const char* right_asked;
  const char* left_shown;
  const char* right_shown;
  const char* body;
  bool has_field;
};

class DialogStyles : public DialogBox, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(DialogStyles, SetUpOneFrameAfterTheRequest) {
  const StyleCase& c = GetParam();
  Dialog* d = show_dialog(c.style, "Title", "Text", "", "", "prefilled", "none", c.left_asked,
                          c.right_asked);
  // Style set-up waits for the first frame. Until then even an input dialog has the normal body
  // and no field.
  EXPECT_EQ(d->body, "normal");
  EXPECT_EQ(d->field(), nullptr);
  h.frames(1);
  EXPECT_EQ(d->body, c.body);
  EXPECT_EQ(d->left_button_text, c.left_shown);
  EXPECT_EQ(d->right_button_text, c.right_shown);
  ASSERT_EQ(d->field() != nullptr, c.has_field);
  if (c.has_field) {
    DialogField* f = d->field();
    EXPECT_EQ(f->text, "prefilled");
    // The field is sized from the dialog: a body 300 wide with a tall height of 200 gives a field
    // 270 wide and 40 high, starting 140 below the dialog's top.
    EXPECT_NEAR(f->width, 0.9 * d->body_width, 0.01);
    EXPECT_NEAR(f->height, 0.2 * d->tall_height, 0.01);
    EXPECT_NEAR(d->textbox_y, 0.7 * d->tall_height, 0.01);
    EXPECT_NEAR(d->body_height, d->tall_height, 0.01);
  }
  // Every style starts at the same height, worked out from the tall body; an input dialog's
  // field takes the focus with the keyboard and lifts the dialog above it.
  App& a = h.app();
  EXPECT_EQ(d->y, c.has_field ? d->keyboard_shown_offset_y : d->keyboard_hidden_offset_y);
  // On a screen 1000 high with a tall height of 300, the dialog rests at 500 - 200 = 300, and at
  // 380 - 200 = 180 with the keyboard shown.
  EXPECT_EQ(d->keyboard_hidden_offset_y, std::round(0.5 * a.screen.h - d->tall_height / 1.5));
  EXPECT_EQ(d->keyboard_shown_offset_y, std::round(0.38 * a.screen.h - d->tall_height / 1.5));
  EXPECT_LE(d->body_width, 0.65 * a.screen.w);
  // The width may fall short of 65 % of the screen by up to six pixels but must not exceed it: on
  // a screen 1000 wide, 644 to 650 passes.
  EXPECT_GT(d->body_width, 0.65 * a.screen.w - 6.01);
}

INSTANTIATE_TEST_SUITE_P(
    All, DialogStyles,
    ::testing::Values(StyleCase{"message", "Cancel", "Ok", "Cancel", "Ok", "normal", false},
                      StyleCase{"question", "Delete", "Change", "Delete", "Change", "normal",
                                false},
                      StyleCase{"input", "No way", "Sure", "Cancel", "Ok", "tall", true},
                      StyleCase{"input", "", "", "Cancel", "Ok", "tall", true}),
    [](const auto& p) {
      // Two cases share the style "input", and GoogleTest refuses duplicate names; the suffix for
      // an empty label keeps them apart.
      return std::string(p.param.style) + (*p.param.left_asked ? "" : "_DefaultLabels");
    });

TEST_F(DialogBox, PressesCountFromTheFrameTheFadeInEnds) {
  Dialog* d = show_dialog("question", "Delete All?", "Sure?", "", "deleteAll");
  double px = d->x + d->body_width * 0.25, py = row_middle(d);
  // A tap released on the ninth frame is ignored.
  h.down(0, static_cast<float>(px), static_cast<float>(py));
  // Eight frames with the finger down, then the release is handled on the ninth, one frame before
  // the fade-in ends.
  h.frames(8);
  h.up(0);
  h.frames(1);
  EXPECT_LT(d->alpha, 1);
  EXPECT_FALSE(d->closing());
  // A press made during the fade and released once it has ended counts.
  h.down(0, static_cast<float>(px), static_cast<float>(py));
  // This is the tenth frame. The finger is already down, and the button registers it as soon as
  // presses are allowed.
  h.frames(1);
  EXPECT_DOUBLE_EQ(d->alpha, 1);
  EXPECT_EQ(d->can_press, 1);
  EXPECT_EQ(d->left_button_pressed, 1);
  h.up(0);
  h.frames(1);
  EXPECT_TRUE(d->closing());
  EXPECT_EQ(d->can_press, 0);
  // The dimming is still at its full 0.6 on the answering frame, so the fade-out has yet to show.
  EXPECT_NEAR(d->bg_alpha, 0.6, 1e-9);
}

TEST_F(DialogBox, ReleaseOutsideTheButtonsDoesNothing) {
  Dialog* d = show_dialog("question", "Q", "T", "", "deleteAll");
  h.frames(10);
  // Ten pixels below the dialog's top is inside the body, above the button row; the next tap is in
  // the screen's corner, outside the dialog.
  h.tap(static_cast<float>(d->x + d->body_width / 2), static_cast<float>(d->y + 10));
  h.tap(5, 5);
  EXPECT_FALSE(d->closing());
  // A press that slides off the button before it is released does not count either.
  h.drag(static_cast<float>(d->x + d->body_width * 0.75), static_cast<float>(row_middle(d)), 5,
         static_cast<float>(row_middle(d)), 4);
  EXPECT_FALSE(d->closing());
}

TEST_F(DialogBox, FadesOutOverTenFramesThenGivesTheInputGateBack) {
  Dialog* d = show_dialog("message", "Hello", "World");
  h.frames(10);
  tap_right(d);  // the single button spans the whole row
  EXPECT_TRUE(d->closing());
  h.frames(8);
  // Eight frames after the tap the dialog still exists and keeps the gate closed; two more
  // complete the ten and release it.
  EXPECT_NE(only_dialog(), nullptr);
  EXPECT_EQ(h.app().input_gate.free, 0);
  h.frames(2);
  EXPECT_EQ(only_dialog(), nullptr);
  EXPECT_EQ(h.app().input_gate.free, 1);
}

struct GateCase {
  const char* name;
  // A plain function pointer that is called without a null check, so even the case with nothing to
  // arrange passes an empty lambda. The lambdas must not capture, or they would not convert.
  void (*arrange)(App&);
  int expected;
};

class DialogInputGate : public DialogBox, public ::testing::WithParamInterface<GateCase> {};

TEST_P(DialogInputGate, IsGivenBackOnlyWhenNothingElseHoldsIt) {
  // The other holder is created first, so it is already there when the closing dialog decides
  // whether to free the gate.
  GetParam().arrange(h.app());
  Dialog* d = show_dialog("message", "Hello", "World");
  h.frames(10);
  tap_right(d);
  h.frames(12);
  EXPECT_EQ(only_dialog(), nullptr);
  EXPECT_EQ(h.app().input_gate.free, GetParam().expected);
}

// A settings sheet holds the gate only while its state is "Shown"; a hidden one leaves it free. A
// PIN screen holds it just by existing.
INSTANTIATE_TEST_SUITE_P(
    All, DialogInputGate,
    ::testing::Values(
        GateCase{"nothing_else", [](App&) {}, 1},
        GateCase{"settings_open",
                 [](App& a) { a.world.create<SettingsSheet>()->sheet_state = "Shown"; }, 0},
        GateCase{"settings_hidden",
                 [](App& a) { a.world.create<SettingsSheet>()->sheet_state = "Hidden"; }, 1},
        GateCase{"pin_screen", [](App& a) { a.world.create<PinScreen>(); }, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DialogBox, DrawsAboveEverythingAndDimsTheScreen) {
  App& a = h.app();
  a.world.create<PinScreen>();
  Dialog* d = show_dialog("question", "Delete All?", "Really?", "", "not-listed", "", "right",
                          "Cancel", "Ok");
  h.frames(11);
  // The library's white, dimmed by 60 % black.
  Rgba corner = h.pixel(2, a.screen.h - 2);
  // White at 60 % black keeps 40 % of its brightness: 255 * 0.4 = 102, with a small allowance for
  // blending.
  EXPECT_NEAR(corner.r, 102, 3);
  EXPECT_NEAR(corner.g, 102, 3);
  // The body is white and the title black.
  Rgba body = h.pixel(static_cast<int>(d->x + 20), static_cast<int>(d->y + d->body_height - 10));
  EXPECT_EQ(body.r, 255);
  EXPECT_EQ(body.b, 255);
  // A smaller depth is drawn nearer the viewer, so the dialog has to stay below the PIN screen's
  // value.
  EXPECT_LT(d->depth, depth::pin);
  // The held right half turns grey.
  h.down(0, static_cast<float>(d->x + d->body_width * 0.9),
         static_cast<float>(row_middle(d) - d->button_height * 0.3));
  h.frames(1);
  // Samples the very point being pressed. The idle half is read at the same height, so 192 against
  // 255 shows that only the held half changes.
  Rgba held = h.pixel(static_cast<int>(d->x + d->body_width * 0.9),
                      static_cast<int>(row_middle(d) - d->button_height * 0.3));
  EXPECT_EQ(held.r, 192);
  Rgba idle = h.pixel(static_cast<int>(d->x + d->body_width * 0.1),
                      static_cast<int>(row_middle(d) - d->button_height * 0.3));
  EXPECT_EQ(idle.r, 255);
  h.up(0);
  h.frames(1);
}

TEST_F(DialogBox, InputDialogOutlinesItsFieldUnderTheText) {
  Dialog* d =
      show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1");
  h.frames(11);
  // textbox_y is measured from the dialog's top, so y is added to reach the screen row through the
  // field's middle.
  int mid = static_cast<int>(d->y + d->textbox_y + d->field_height / 2);
  // Four pixels left of the field falls on its grey outline, while ten pixels inside must be
  // white.
  Rgba outline = h.pixel(static_cast<int>(d->field_x - 4), mid);
  EXPECT_EQ(outline.r, 210);
  EXPECT_EQ(outline.g, 210);
  Rgba inside = h.pixel(static_cast<int>(d->field_x + 10), mid);
  EXPECT_EQ(inside.r, 255);
  // The button row sits under the tall body.
  Rgba line = h.pixel(static_cast<int>(d->x + 10), static_cast<int>(d->y + d->tall_height));
  EXPECT_EQ(line.r, 188);
}

}  // namespace
