#include <gtest/gtest.h>

#include <cstdint>

#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "online/pack_download_screen.h"

namespace {

// An input dialog on an emulated phone, with the drawn keyboard.
struct InputDialog : ::testing::Test {
  AppHarness h{{DeviceKind::android, 540, 960}};
  Dialog* dialog = nullptr;
  void SetUp() override {
    h.frames(3);
    show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1");
    h.frames(12);
    dialog = h.app().world.find<Dialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->field(), nullptr);
  }
};

}  // namespace

TEST_F(InputDialog, FieldTakesTheKeyboardAndTheDialogMovesUp) {
  EXPECT_TRUE(h.app().keyboard.visible);
  EXPECT_EQ(dialog->field()->active, 1);
  EXPECT_EQ(dialog->y, dialog->keyboard_shown_offset_y);
  EXPECT_LT(dialog->keyboard_shown_offset_y, dialog->keyboard_hidden_offset_y);
  EXPECT_EQ(dialog->field()->y, dialog->y + dialog->textbox_y);
}

// The dialog holds its field by id: once the field has gone, a field made after it (one the
// allocator may well put at the freed address) is never taken for it.
TEST_F(InputDialog, AFieldThatHasGoneIsNotTakenForALaterOne) {
  auto gone = reinterpret_cast<std::uintptr_t>(dialog->field());
  h.app().world.destroy(dialog->field());
  h.frames(2);  // swept: its memory is freed
  EXPECT_EQ(dialog->field(), nullptr);
  Dialog* later = show_dialog("input", "Enter Password", "Once more:", "", "url_password_1");
  h.frames(2);
  ASSERT_NE(later->field(), nullptr);
  EXPECT_EQ(dialog->field(), nullptr)
      << (reinterpret_cast<std::uintptr_t>(later->field()) == gone
              ? "the later dialog's field, made at the gone field's address"
              : "another field");
}

TEST_F(InputDialog, TypedTextShowsAsDotsAndNeverReachesTheLog) {
  h.type("s3cret");
  h.frames(2);
  DialogField* field = dialog->field();
  EXPECT_EQ(field->text, "s3cret");
  // Dots are black; letters would be drawn in the text colour, never pure black.
  int dark = 0;
  for (int x = static_cast<int>(field->x); x < field->x + field->width; ++x) {
    Rgba p = h.pixel(x, static_cast<int>(field->y + field->height / 2));
    if (p.r < 40 && p.g < 40 && p.b < 40) ++dark;
  }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(h.app().log.text.find("s3cret"), std::string::npos);
}

TEST_F(InputDialog, OkPassesTheTextToTheDownloadScreen) {
  auto* screen = h.app().world.create<PackDownloadScreen>();
  screen->map_password_text = "s3cret";
  h.type("s3cret");
  // The right half of the button row.
  float bx = static_cast<float>(dialog->x + dialog->body_width * 0.75);
  float by = static_cast<float>(dialog->y + dialog->body_height + dialog->button_height / 2);
  h.app().keyboard.hide();
  h.frames(2);
  bx = static_cast<float>(dialog->x + dialog->body_width * 0.75);
  by = static_cast<float>(dialog->y + dialog->body_height + dialog->button_height / 2);
  h.tap(bx, by);
  // Read on the answer's frame: the screen, finding no descriptor, restarts the app on the next.
  EXPECT_EQ(screen->received_correct_password, 1);
  EXPECT_EQ(h.app().log.text.find("s3cret"), std::string::npos);
}

// The keyboard is up while the password is typed. A tap on a button acts on that tap, although
// the press takes the focus from the field, the keyboard goes down and the dialog moves.
struct FirstTapCase {
  const char* name;
  DeviceKind device;
  int width, height;
  bool ok;
};
[[maybe_unused]] void PrintTo(const FirstTapCase& c, std::ostream* os) { *os << c.name; }

class InputDialogFirstTap : public ::testing::TestWithParam<FirstTapCase> {};

TEST_P(InputDialogFirstTap, AnswersWhileTheKeyboardIsUp) {
  const FirstTapCase& c = GetParam();
  AppHarness h({.device = c.device, .width = c.width, .height = c.height});
  h.frames(3);
  auto* screen = h.app().world.create<PackDownloadScreen>();
  screen->map_password_text = "s3cret";
  h.frames(12);
  Dialog* dialog =
      show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1");
  h.frames(12);
  ASSERT_NE(dialog->field(), nullptr);
  h.type("s3cret");
  ASSERT_TRUE(h.app().keyboard.visible);
  ASSERT_EQ(dialog->field()->active, 1);
  float bx = static_cast<float>(dialog->x + dialog->body_width * (c.ok ? 0.75 : 0.25));
  float by = static_cast<float>(dialog->button_row_top() + dialog->button_height / 2);
  h.tap(bx, by);
  EXPECT_TRUE(dialog->closing()) << "the first tap answers";
  if (c.ok)
    EXPECT_EQ(screen->received_correct_password, 1);
  else
    EXPECT_EQ(screen->received_correct_password, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, InputDialogFirstTap,
    ::testing::Values(FirstTapCase{"Ok_ios_1242x2208", DeviceKind::ios, 1242, 2208, true},
                      FirstTapCase{"Ok_android_1080x1920", DeviceKind::android, 1080, 1920, true},
                      FirstTapCase{"Ok_android_1200x1920", DeviceKind::android, 1200, 1920, true},
                      FirstTapCase{"Ok_android_960x540", DeviceKind::android, 960, 540, true},
                      FirstTapCase{"Cancel_ios_1242x2208", DeviceKind::ios, 1242, 2208, false},
                      FirstTapCase{"Cancel_android_960x540", DeviceKind::android, 960, 540, false}),
    [](const auto& p) { return std::string(p.param.name); });
