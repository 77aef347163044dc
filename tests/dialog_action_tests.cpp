/*
 * Raises dialogs in a running app, taps one of their buttons and checks what the answer changed in
 * the owner, the settings, the log or the list of opened links. The tables of cases feed one
 * parameterised body, which arranges the owner, raises the dialog, waits out its fade-in, taps and
 * then hands the app to the case's own check. The flow tests after them follow single dialogs over
 * more frames, through fading, a second dialog and a relaunch. Owners and dialogs meet only in the
 * app's world, so cases look an owner up again after the answer. Order matters: the owner has to
 * be in place before the tap, and a tap counts only once the fade-in is over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "annotations/notes_editor.h"
#include "core/store.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "online/pack_download_screen.h"
#include "online/pack_updater.h"
#include "settings/pin_screen.h"

namespace {

// Each value selects a horizontal position in the button row: a quarter, three quarters or half of
// the body width. It picks a place to tap, not a meaning, since the left button declines most
// questions but deletes in the PIN one.
enum class Press { left, right, main };

// One answer to one dialog: the dialog raised as its owner raises it, the owner's state put in
// place first, the button pressed (with the field's text for input dialogs) and what the owner
// must see right after the answering frame.
struct ActionCase {
  // Becomes part of the test's name through case_name, so it may hold only letters, digits and
  // underscores and must be unique within its suite, or GoogleTest rejects the suite.
  const char* name;
  const char* style;
  const char* action_id;
  const char* link;
  Press press;
  // Null and "" differ here. Null leaves any field alone, while "" demands that the dialog has a
  // field and empties it, which is how the cases for Ok on an empty field are built.
  const char* typed;
  // May be left null when no owner or state is needed, because the test body looks before calling
  // it.
  std::function<void(App&)> arrange;
  // Called without a look first, so each case has to supply one; calling an empty std::function
  // throws.
  std::function<void(App&)> check;
};

// Cases print by name in failure messages.
[[maybe_unused]] void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Serves both as the password the owners expect and as the text typed in the right-password cases.
// The log is searched for it after every case, so it has to be a string that no ordinary log line
// would contain.
const char* const password = "s3cret-Pass";

// The message and the loading flag are set to values that the answers are expected to replace or
// keep: a cancel turns "Checking link" into "" and 1 into 0, while a right password leaves the
// flag at 1. Without these starting values an answer that did nothing could pass.
PackDownloadScreen* downloader(App& a) {
  auto* d = a.world.create<PackDownloadScreen>();
  d->map_password_text = password;
  d->failure_message = "Checking link";
  d->show_loading_gif = 1;
  return d;
}

// Cases mostly ignore the returned pointer and search the world again, because several answers
// remove the updater.
PackUpdater* updater(App& a) {
  auto* u = a.world.create<PackUpdater>();
  u->map_password_text = password;
  return u;
}

// The notes editor while its "clear" question is open: its left button held, clicks blocked.
void notes_editor_asking(App& a) {
  auto* e = a.world.create<NotesEditor>();
  // Both fields start opposite to what the "no" case expects afterwards, so an answer that never
  // reached the editor would show.
  e->left_selected = 1;
  e->can_click = 0;
}

// A plain substring search through the whole log text, so an expected absence covers everything
// the log holds at that moment, not just the lines added by the answer.
bool logged(App& a, const std::string& s) { return a.log.text.find(s) != std::string::npos; }

class DialogActions : public ::testing::TestWithParam<ActionCase> {
 protected:
  // GoogleTest builds a new fixture for each case, so every case gets its own app and nothing
  // carries over from the one before.
  AppHarness h;
};

TEST_P(DialogActions, AnswerReachesItsOwner) {
  const ActionCase& c = GetParam();
  App& a = h.app();
  h.frames(3);
  // The owner is created after the app has started and before the dialog exists, so it is there to
  // be found when the answer arrives.
  if (c.arrange) c.arrange(a);
  Dialog* d = show_dialog(c.style, "Title", "Text", c.link, c.action_id);
  // The fade-in takes ten frames and presses count from the frame it ends. With fewer frames the
  // tap would be ignored, and the assertion below stops the case with a clear reason.
  h.frames(10);
  ASSERT_EQ(d->can_press, 1);
  if (c.typed) {
    ASSERT_NE(d->field(), nullptr);
    // Writes the text straight into the field without going through the keyboard; the answer reads
    // it from there.
    d->field()->text = c.typed;
  }
  // The position is worked out after the frames have run because an input dialog grows a taller
  // body and moves up on its first frame. The button row starts where the body ends: with y 100,
  // body height 200 and button height 40 the tap lands at 320.
  double row = d->y + d->body_height + d->button_height / 2;
  // The quarter points are the middles of two buttons that share the row equally. With x 40 and a
  // body width of 400, left is 140, right is 340 and the single main button is hit at 240.
  double px = c.press == Press::left    ? d->x + d->body_width * 0.25
              : c.press == Press::right ? d->x + d->body_width * 0.75
                                        : d->x + d->body_width / 2;
  h.tap(static_cast<float>(px), static_cast<float>(row));
  EXPECT_TRUE(d->closing());
  // An ASSERT that fails inside a check returns from that lambda only, so the log is still
  // searched for the passwords afterwards.
  c.check(a);
  // The typed password never reaches the log.
  EXPECT_FALSE(logged(a, password));
  EXPECT_FALSE(logged(a, "wrong-one"));
}

std::string case_name(const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; }

// Links, deleting everything, the updater's question and importing notes.
INSTANTIATE_TEST_SUITE_P(
    Questions, DialogActions,
    ::testing::Values(
        ActionCase{"url_yes_opens_the_link", "question", "url", "https://example.org/rate",
                   Press::right, nullptr, nullptr,
                   [](App& a) {
                     // Asserting the count first protects the index below and also proves that the
                     // link was opened once, not on several frames.
                     ASSERT_EQ(a.sys().opened_urls().size(), 1u);
                     EXPECT_EQ(a.sys().opened_urls()[0], "https://example.org/rate");
                     EXPECT_TRUE(logged(a, "Opening URL: https://example.org/rate"));
                   }},
        ActionCase{"url_no_only_closes", "question", "url", "https://example.org/rate", Press::left,
                   nullptr, nullptr, [](App& a) { EXPECT_TRUE(a.sys().opened_urls().empty()); }},
        ActionCase{"url_message_never_opens", "message", "url", "https://example.org/rate",
                   Press::main, nullptr, nullptr,
                   [](App& a) { EXPECT_TRUE(a.sys().opened_urls().empty()); }},
        ActionCase{"url_without_link_does_nothing", "question", "url", "", Press::right, nullptr,
                   nullptr,
                   [](App& a) {
                     // The style, id and button are those of the case that opens a link; only the
                     // empty link differs, and it keeps both the opening and its log line from
                     // happening.
                     EXPECT_TRUE(a.sys().opened_urls().empty());
                     EXPECT_FALSE(logged(a, "Opening URL"));
                   }},
        ActionCase{"deleteAll_ok_deletes_and_restarts", "question", "deleteAll", "", Press::right,
                   nullptr, [](App& a) { a.facts.launch_count = 7; },
                   [](App& a) {
                     // The app has started again from scratch, on a store written anew.
                     EXPECT_EQ(a.facts.launch_count, 0);
                     // Not even a fading dialog is left, whereas other answers leave theirs in the
                     // world for about ten frames.
                     EXPECT_EQ(a.world.all<Dialog>().size(), 0u);
                   }},
        ActionCase{"deleteAll_cancel_only_closes", "question", "deleteAll", "", Press::left,
                   nullptr, [](App& a) { a.facts.launch_count = 7; },
                   [](App& a) {
                     // The count was arranged as 7, a value the restart would have brought back to
                     // 0, so finding it unchanged shows that nothing was deleted.
                     EXPECT_EQ(a.facts.launch_count, 7);
                     EXPECT_FALSE(logged(a, "Deleting all files"));
                   }},
        ActionCase{"update_yes_checks_the_password_next_frame", "question",
                   "want_to_download_map_update", "", Press::right, nullptr,
                   [](App& a) { updater(a); },
                   [](App& a) {
                     auto* u = a.world.find<PackUpdater>();
                     ASSERT_NE(u, nullptr);
                     // One frame left on timer 2 means the answer only schedules the password
                     // check; the work itself runs on the following frame.
                     EXPECT_EQ(u->frames_left(2), 1);
                   }},
        ActionCase{"update_no_removes_the_updater", "question", "want_to_download_map_update", "",
                   Press::left, nullptr, [](App& a) { updater(a); },
                   [](App& a) { EXPECT_FALSE(a.world.exists<PackUpdater>()); }},
        // Declining gives no answer: the log learns nothing, also once the updater is gone.
        ActionCase{"update_no_without_updater", "question", "want_to_download_map_update", "",
                   Press::left, nullptr, nullptr,
                   [](App& a) {
                     EXPECT_FALSE(a.world.exists<PackUpdater>());
                     EXPECT_FALSE(logged(a, "Dialog answer"));
                   }},
        ActionCase{"import_ok_runs_the_import", "question", "importNotes", "", Press::right,
                   nullptr, nullptr, [](App& a) { EXPECT_TRUE(logged(a, "Empty Clipboard")); }},
        ActionCase{"import_cancel_only_closes", "question", "importNotes", "", Press::left, nullptr,
                   nullptr, [](App& a) { EXPECT_FALSE(logged(a, "Empty Clipboard")); }},
        ActionCase{"unlisted_id_only_closes", "question", "no-such-action", "", Press::right,
                   nullptr, nullptr, [](App& a) { EXPECT_EQ(a.input_gate.free, 0); }}),
    case_name);

// The two password dialogs: the download screen's and the updater's.
INSTANTIATE_TEST_SUITE_P(
    Passwords, DialogActions,
    ::testing::Values(ActionCase{"download_right_password", "input", "url_password_1", "",
                                 Press::right, password, [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<PackDownloadScreen>();
                                   // A right password takes the success path: the loading picture
                                   // stays as arranged, timer 5 fires on the next frame, and timer
                                   // 4, which the refused answers use, stays unarmed.
                                   EXPECT_EQ(d->received_correct_password, 1);
                                   EXPECT_EQ(d->can_show_progress, 1);
                                   EXPECT_EQ(d->show_loading_gif, 1);
                                   EXPECT_EQ(d->frames_left(5), 1);
                                   EXPECT_FALSE(d->armed(4));
                                 }},
                      ActionCase{"download_wrong_password", "input", "url_password_1", "",
                                 Press::right, "wrong-one", [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<PackDownloadScreen>();
                                   EXPECT_EQ(d->received_correct_password, 0);
                                   // The arranged "Checking link" is replaced by the reason, and
                                   // the timers are the reverse of the right-password case: 4 is
                                   // due next frame and 5 is not armed.
                                   EXPECT_EQ(d->failure_message, "Incorrect password");
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   EXPECT_FALSE(d->armed(5));
                                 }},
                      ActionCase{"download_ok_with_empty_field", "input", "url_password_1", "",
                                 Press::right, "", [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<PackDownloadScreen>();
                                   // Ok on an empty field ends exactly as a cancel does. The
                                   // message is cleared instead of becoming "Incorrect password",
                                   // so an empty text is not treated as a wrong one.
                                   EXPECT_EQ(d->failure_message, "");
                                   EXPECT_EQ(d->show_loading_gif, 0);
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   EXPECT_EQ(d->received_correct_password, 0);
                                 }},
                      ActionCase{"download_cancel_with_typed_text", "input", "url_password_1", "",
                                 Press::left, password, [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<PackDownloadScreen>();
                                   EXPECT_EQ(d->failure_message, "");
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   // The right password was in the field when Cancel was pressed,
                                   // so a 0 here shows that cancelling ignores the typed text.
                                   EXPECT_EQ(d->received_correct_password, 0);
                                 }},
                      ActionCase{"update_right_password", "input", "url_password_updating", "",
                                 Press::right, password, [](App& a) { updater(a); },
                                 [](App& a) {
                                   auto* u = a.world.find<PackUpdater>();
                                   // The updater has to outlive a right answer. The other answers
                                   // in this table that start with an updater end with it removed,
                                   // hence the assertion before its fields are read.
                                   ASSERT_NE(u, nullptr);
                                   EXPECT_EQ(u->received_correct_password, 1);
                                   EXPECT_EQ(u->frames_left(5), 1);
                                   // The outcome may be logged, but not the text that led to it;
                                   // the test body searches for the password itself.
                                   EXPECT_TRUE(logged(a, "Correct password"));
                                 }},
                      ActionCase{"update_ok_with_empty_field", "input", "url_password_updating", "",
                                 Press::right, "", [](App& a) { updater(a); },
                                 [](App& a) { EXPECT_FALSE(a.world.exists<PackUpdater>()); }},
                      ActionCase{"update_cancel", "input", "url_password_updating", "", Press::left,
                                 password, [](App& a) { updater(a); },
                                 [](App& a) { EXPECT_FALSE(a.world.exists<PackUpdater>()); }},
                      ActionCase{"update_password_without_updater", "input",
                                 "url_password_updating", "", Press::right, "wrong-one", nullptr,
                                 [](App& a) { EXPECT_EQ(a.world.all<Dialog>().size(), 1u); }}),
    case_name);

// The PIN and notes dialogs, including the two messages whose close their owner hears.
INSTANTIATE_TEST_SUITE_P(
    PinAndNotes, DialogActions,
    ::testing::Values(
        ActionCase{"pin_delete_clears_and_stores", "question", "changeDeletePIN", "", Press::left,
                   nullptr, [](App& a) { a.settings.pin_is_set = 1; },
                   [](App& a) {
                     // In this dialog the left button is the one that acts. Its answer appears in
                     // the log as "(empty)", and the flag arranged as 1 drops to 0 in the
                     // answering frame.
                     EXPECT_EQ(a.settings.pin_is_set, 0);
                     EXPECT_TRUE(logged(a, "Dialog answer \"changeDeletePIN\": (empty)"));
                   }},
        ActionCase{"pin_change_opens_the_pin_screen", "question", "changeDeletePIN", "",
                   Press::right, nullptr, [](App& a) { a.settings.pin_is_set = 1; },
                   [](App& a) {
                     // Choosing to change the PIN must not clear the existing one. The request for
                     // the PIN screen is observed through its log line.
                     EXPECT_EQ(a.settings.pin_is_set, 1);
                     EXPECT_TRUE(logged(a, "PIN screen requested: Change-PIN"));
                   }},
        ActionCase{"notes_clear_no", "question", "notes-clear-button", "", Press::left, nullptr,
                   notes_editor_asking,
                   [](App& a) {
                     auto* e = a.world.find<NotesEditor>();
                     EXPECT_EQ(e->left_selected, 0);
                     EXPECT_EQ(e->can_click, 1);
                     // The button is released and clicks are allowed again, but timer 5 stays
                     // unarmed; the "yes" case arms that timer, so this is what tells the two
                     // answers apart.
                     EXPECT_FALSE(e->armed(5));
                   }},
        ActionCase{"notes_clear_yes", "question", "notes-clear-button", "", Press::right, nullptr,
                   notes_editor_asking,
                   [](App& a) {
                     auto* e = a.world.find<NotesEditor>();
                     EXPECT_EQ(e->left_selected, 0);
                     // Both answers release the held button, but only this one sets timer 5, due
                     // on the next frame.
                     EXPECT_EQ(e->frames_left(5), 1);
                   }},
        ActionCase{"wrong_pin_ok_empties_the_entry_at_once", "message", "pinMessage", "",
                   Press::main, nullptr,
                   [](App& a) {
                     auto* p = a.world.create<PinScreen>();
                     // A filled entry and a blocked flag make the reset visible, since closing the
                     // message should turn them into "" and 1.
                     p->pin_number = "1234";
                     p->can = 0;
                   },
                   [](App& a) {
                     auto* p = a.world.find<PinScreen>();
                     EXPECT_EQ(p->pin_number, "");
                     EXPECT_EQ(p->can, 1);
                     // The message is still in the world, which proves that the entry was emptied
                     // by the press and not by the dialog's removal.
                     EXPECT_EQ(a.world.all<Dialog>().size(), 1u);  // still fading
                   }},
        ActionCase{"copied_ok_releases_the_copy_button", "message", "notes-copy", "", Press::main,
                   nullptr, [](App& a) { a.world.create<NotesEditor>()->right_selected = 1; },
                   [](App& a) { EXPECT_EQ(a.world.find<NotesEditor>()->right_selected, 0); }},
        // The owner has gone before its dialog was answered: the answer is logged and dropped.
        ActionCase{"notes_clear_yes_without_editor", "question", "notes-clear-button", "",
                   Press::right, nullptr, nullptr,
                   [](App& a) {
                     EXPECT_FALSE(a.world.exists<NotesEditor>());
                     // The answer is logged as 1 even though no editor is there to take it, so the
                     // log line does not depend on finding the owner.
                     EXPECT_TRUE(logged(a, "Dialog answer \"notes-clear-button\": 1"));
                   }},
        ActionCase{"wrong_pin_ok_without_pin_screen", "message", "pinMessage", "", Press::main,
                   nullptr, nullptr,
                   [](App& a) {
                     EXPECT_FALSE(a.world.exists<PinScreen>());
                     // Closing a message is not logged as an answer, unlike the question in the
                     // case above, whose answer is logged with its owner gone as well.
                     EXPECT_FALSE(logged(a, "Dialog answer"));
                   }},
        ActionCase{"copied_ok_without_editor", "message", "notes-copy", "", Press::main, nullptr,
                   nullptr,
                   [](App& a) {
                     EXPECT_FALSE(a.world.exists<NotesEditor>());
                     EXPECT_FALSE(logged(a, "Dialog answer"));
                   }}),
    case_name);

// Used where one tap and one check are not enough. Each test raises its own dialog and decides how
// many frames pass between steps.
class DialogActionFlow : public ::testing::Test {
 protected:
  void SetUp() override { h.frames(3); }
  // Reads the dialog's geometry at the moment of the call, so an input dialog must have run its
  // first frame before this is used. It also works for a message, whose single button covers the
  // whole row.
  void tap_right(const Dialog* d) {
    h.tap(static_cast<float>(d->x + d->body_width * 0.75),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
  }
  AppHarness h;
};

TEST_F(DialogActionFlow, WrongUpdatePasswordRaisesAMessageWhileTheOldDialogFades) {
  App& a = h.app();
  updater(a);
  Dialog* asked =
      show_dialog("input", "Password Required", "Update found and it requires a password:", "",
                  "url_password_updating", "", "none");
  h.frames(10);
  asked->field()->text = "wrong-one";
  tap_right(asked);
  auto dialogs = a.world.all<Dialog>();
  ASSERT_EQ(dialogs.size(), 2u);
  // The size check above makes this index valid. The second entry is the newer dialog, as the
  // title and text checks below confirm.
  Dialog* told = dialogs[1];
  EXPECT_TRUE(asked->closing());
  EXPECT_EQ(told->body_title, "Wrong Password");
  EXPECT_EQ(told->body_text, "Incorrect Password.");
  EXPECT_EQ(told->style, "message");
  // The updater starts fading out on the next frame; its loader takes ten frames to go.
  h.frames(1);
  auto* u = a.world.find<PackUpdater>();
  ASSERT_NE(u, nullptr);
  EXPECT_LT(u->loader_alpha, 1);
  // The old dialog and the updater go, leaving the gate to the new dialog, which then answers by
  // itself.
  h.frames(9);
  // One frame and then nine make ten since the answer, enough for the old dialog and the updater
  // to go and for the new dialog to finish fading in.
  EXPECT_FALSE(a.world.exists<PackUpdater>());
  ASSERT_EQ(a.world.all<Dialog>().size(), 1u);
  EXPECT_EQ(a.world.find<Dialog>(), told);
  // The old dialog's removal must not free the gate while another dialog is up; 0 means it is
  // still held.
  EXPECT_EQ(a.input_gate.free, 0);
  ASSERT_EQ(told->can_press, 1);
  tap_right(told);
  h.frames(10);
  EXPECT_FALSE(a.world.exists<Dialog>());
  EXPECT_EQ(a.input_gate.free, 1);
}

TEST_F(DialogActionFlow, AnsweringTakesTheFieldsTextAndFadesTheFieldOut) {
  App& a = h.app();
  downloader(a);
  // The prefilled text is left untouched and is itself the wrong password, so "Incorrect password"
  // below shows that the answer was read from the field.
  Dialog* d = show_dialog("input", "Enter Password", "This URL requires a password:", "",
                          "url_password_1", "prefilled");
  h.frames(10);
  DialogField* f = d->field();
  ASSERT_NE(f, nullptr);
  // Focus is forced on so that the 0 after the tap can be put down to the answer.
  f->active = 1;
  tap_right(d);
  EXPECT_EQ(f->active, 0);
  EXPECT_EQ(a.world.find<PackDownloadScreen>()->failure_message, "Incorrect password");
  EXPECT_TRUE(f->armed(2));
  // Twelve frames cover the ten-frame fade with two to spare, after which both the field and its
  // dialog must have left the world.
  h.frames(12);
  EXPECT_FALSE(a.world.exists<DialogField>());
  EXPECT_FALSE(a.world.exists<Dialog>());
}

TEST_F(DialogActionFlow, ChangeDeletePinClosesUnansweredOnceAPinScreenIsUp) {
  App& a = h.app();
  a.settings.pin_is_set = 1;
  Dialog* d =
      show_dialog("question", "Delete/Change PIN", "Would you like to change or delete your PIN?",
                  "", "changeDeletePIN", "", "left", "Delete", "Change");
  h.frames(10);
  a.world.create<PinScreen>();
  // One frame is enough for the dialog to notice the PIN screen. It closes without either button's
  // effect: the PIN stays set and no answer is logged.
  h.frames(1);
  EXPECT_TRUE(d->closing());
  EXPECT_EQ(a.settings.pin_is_set, 1);
  EXPECT_EQ(a.log.text.find("Dialog answer"), std::string::npos);
}

TEST_F(DialogActionFlow, DeletingThePinIsStored) {
  App& a = h.app();
  a.settings.pin_is_set = 1;
  // The stored value starts at 1 like the one in memory. If the deletion changed only memory, the
  // relaunch would read this 1 back and the last check would fail.
  store_save_key("data", "have_set_PIN", 1.0);
  Dialog* d = show_dialog("question", "Delete/Change PIN", "?", "", "changeDeletePIN", "", "left",
                          "Delete", "Change");
  h.frames(10);
  h.tap(static_cast<float>(d->x + d->body_width * 0.25),
        static_cast<float>(d->y + d->body_height + d->button_height / 2));
  h.relaunch();
  h.frames(2);
  // Asks the harness for the app again after the relaunch instead of using the reference taken
  // before it.
  EXPECT_EQ(h.app().settings.pin_is_set, 0);
}

}  // namespace
