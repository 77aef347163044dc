// Nothing acts above the PIN lock: a question or the number prompt that was open when the app
// went to the background waits under the PIN screen that its return brings up, and answers
// nothing until the PIN is accepted.
#include <gtest/gtest.h>

#include <string>

#include "annotations_fixture.h"
#include "core/catalogue.h"
#include "core/store.h"
#include "debug_panel_fixture.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "dialogs/show_dialog.h"
#include "platform/password_hash.h"
#include "settings/pin_screen.h"
#include "settings_fixture.h"

namespace {

constexpr const char* the_pin = "2468";

// A pack is installed and its PIN set, so that a return from the background brings the lock.
void set_pin(App& a) {
  a.facts.maps_downloaded = 1;
  a.settings.pin_is_set = 1;
  a.settings.pin_record = KeyValueMap{{"PIN", password::hash(the_pin)}};
}

// Goes to the background and back: the PIN screen comes up.
void leave_and_return(AppHarness& h) {
  h.app().events.push(Event{EventKind::background});
  h.frames(2);
  h.app().events.push(Event{EventKind::resume});
  h.frames(12);
}

PinScreen* pin_of(AppHarness& h) { return h.app().world.find<PinScreen>(); }

void press_pin_key(AppHarness& h, int key) {
  auto p = pin_of(h)->key_place(key);
  h.tap(static_cast<float>(p.x), static_cast<float>(p.y));
}

// The right PIN, typed from a cleared entry; then the screen's fade.
void unlock(AppHarness& h) {
  press_pin_key(h, PinScreen::clear_key);
  for (const char* c = the_pin; *c; ++c)
    press_pin_key(h, *c == '0' ? PinScreen::zero_key : *c - '1');
  h.frames(20);
}

// The screen's lower left corner: white on the PIN screen, dimmed where a dialog or the prompt is
// drawn over it.
bool corner_dimmed(AppHarness& h) {
  Rgba p = h.pixel(3, static_cast<int>(h.app().screen.h) - 3);
  return p.r < 200 && p.g < 200 && p.b < 200;
}

// Presses both buttons of a two-button dialog where they are drawn.
void press_both_buttons(AppHarness& h, const Dialog& d) {
  float row = static_cast<float>(d.y + d.body_height + d.button_height / 2);
  h.tap(static_cast<float>(d.x + d.body_width * 0.75), row);
  h.frames(2);
  h.tap(static_cast<float>(d.x + d.body_width * 0.25), row);
  h.frames(2);
}

// The questions of the settings panel.
struct QuestionCase {
  const char* name;
  const char* row;
  const char* title;
  const char* sign_of_answer;  // logged when the question was answered "Ok"
};
[[maybe_unused]] void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class PinLockQuestion : public SettingsTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(PinLockQuestion, WaitsUnderTheLockAndAnswersNothing) {
  const QuestionCase& c = GetParam();
  set_pin(a());
  a().sys().clipboard_set("town-1.jpg|Dog|");
  std::string store_before = store_open().read_string("grids", "global.ds_mapData", "");
  open_panel();
  tap_row(c.row);
  Dialog* d = dialog();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->body_title, c.title);

  leave_and_return(h);
  ASSERT_NE(pin_of(h), nullptr);
  EXPECT_EQ(pin_of(h)->action_id, "Continue");
  EXPECT_TRUE(d->under_pin_lock());
  EXPECT_FALSE(corner_dimmed(h)) << "the question is not drawn over the PIN screen";
  press_both_buttons(h, *d);
  EXPECT_FALSE(logged(c.sign_of_answer));
  EXPECT_FALSE(logged("Restarting"));
  ASSERT_TRUE(a().world.get<Dialog>(d->id())) << "the question waits";

  // The PIN screen still takes the PIN, and the question comes back as it was.
  unlock(h);
  ASSERT_EQ(pin_of(h), nullptr);
  EXPECT_TRUE(logged("PIN accepted"));
  ASSERT_EQ(a().world.get<Dialog>(d->id()), d);
  EXPECT_FALSE(d->under_pin_lock());
  EXPECT_TRUE(corner_dimmed(h));
  EXPECT_EQ(a().input_gate.free, 0) << "the question holds the input";
  press_dialog(d, 0.25);  // "Cancel"
  h.frames(15);
  EXPECT_TRUE(a().world.all<Dialog>().empty());
  EXPECT_FALSE(logged(c.sign_of_answer));
  EXPECT_EQ(store_open().read_string("grids", "global.ds_mapData", ""), store_before);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PinLockQuestion,
    ::testing::Values(QuestionCase{"delete_all", "deleteAll", "Delete All?", "Deleting all"},
                      QuestionCase{"import_notes", "importNotes", "Import Notes?",
                                   "Dialog answer \"importNotes\""}),
    [](const auto& p) { return std::string(p.param.name); });

class PinLockInput : public SettingsTest {};

// A password dialog's field takes no keys under the lock, and its dialog no answer.
TEST_F(PinLockInput, ThePasswordFieldWaitsWithItsDialog) {
  set_pin(a());
  Dialog* d =
      show_dialog("input", "Password Required", "Update found and it requires a password:", "",
                  "url_password_updating", "", "none");
  h.frames(15);
  ASSERT_NE(d->field(), nullptr);
  h.type("ab");
  h.frames(2);
  ASSERT_EQ(d->field()->text, "ab");

  leave_and_return(h);
  ASSERT_NE(pin_of(h), nullptr);
  h.type("1357");
  h.frames(2);
  EXPECT_EQ(d->field()->text, "ab");
  press_both_buttons(h, *d);
  EXPECT_FALSE(logged("Dialog answer \"url_password_updating\""));
  EXPECT_FALSE(corner_dimmed(h));

  unlock(h);
  ASSERT_EQ(pin_of(h), nullptr);
  ASSERT_EQ(a().world.get<Dialog>(d->id()), d);
  EXPECT_EQ(d->field()->text, "ab");
  // Back in front, the field takes keys again.
  h.type("c");
  h.frames(2);
  EXPECT_EQ(d->field()->text, "abc");
}

class PinLockNotes : public MapScreenTest {};

TEST_F(PinLockNotes, ClearNotesWaitsUnderTheLock) {
  set_pin(a());
  a().tables.catalogue.set(col::notes, 1, std::string("keep me"));
  open_row(1);
  open_notes();
  tap_button("Clear");
  Dialog* d = a().world.find<Dialog>();
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 20 && !d->can_press; ++i) h().frames(1);
  ASSERT_EQ(d->body_title, "Clear Notes");

  leave_and_return(h());
  ASSERT_NE(pin_of(h()), nullptr);
  EXPECT_FALSE(corner_dimmed(h()));
  press_both_buttons(h(), *d);
  EXPECT_EQ(editor()->value, "keep me");
  EXPECT_FALSE(a().log.text.find("Dialog answer \"notes-clear-button\"") != std::string::npos);

  unlock(h());
  ASSERT_EQ(pin_of(h()), nullptr);
  ASSERT_EQ(a().world.get<Dialog>(d->id()), d);
  answer_dialog(Answer::left);  // "No"
  h().frames(12);
  EXPECT_EQ(editor()->value, "keep me");
  EXPECT_EQ(editor()->left_selected, 0);
}

class PinLockPrompt : public DebugPanelTest {};

TEST_F(PinLockPrompt, TheSaveOrLoadPromptClosesWithThePanel) {
  set_pin(a());
  a().sys().clipboard_set("kept");
  open_panel();
  press_item(DebugPanel::Item::save_load);
  ASSERT_NE(prompt(), nullptr);

  leave_and_return(h);
  ASSERT_NE(pin_of(h), nullptr);
  EXPECT_EQ(prompt(), nullptr) << "the prompt closes with the panel";
  EXPECT_EQ(panel()->state, 0);
  EXPECT_FALSE(corner_dimmed(h));
  // Where the prompt's "Ok" and "Cancel" were, and its number typed, nothing answers.
  h.tap(static_cast<float>(layout_unit_w(70)), static_cast<float>(layout_unit_h(58.5)));
  h.tap(static_cast<float>(layout_unit_w(30)), static_cast<float>(layout_unit_h(58.5)));
  h.frames(3);
  EXPECT_EQ(a().sys().clipboard_get(), "kept");
  EXPECT_TRUE(messages().empty());

  unlock(h);
  ASSERT_EQ(pin_of(h), nullptr);
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(a().sys().clipboard_get(), "kept");
  EXPECT_EQ(a().input_gate.free, 1) << "the library takes touches again";
}

}  // namespace
