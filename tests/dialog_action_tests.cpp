/*
 * Raises dialogs in a running app and checks what their answers do to the objects that asked. The
 * table cases share one path: the owner's state is put in place, the dialog is raised, ten frames
 * pass until it takes presses, one button is tapped and the case's check runs straight after.
 * Reading that early matters, because the checks look at timers that have one frame left and would
 * be spent a frame later. The flow tests further down cover what one answer cannot show: a second
 * dialog, a fade, a dialog that closes unanswered, and a relaunch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "annotations/keyboard_notes_v2.h"
#include "core/store.h"
#include "dialogs/display_notification.h"
#include "dialogs/notification.h"
#include "dialogs/notification_input_text.h"
#include "harness.h"
#include "online/ini_map_updater.h"
#include "online/init_map_downloader.h"
#include "settings/pin_screen.h"

namespace {

// Decides where on the button row the tap lands: a quarter, three quarters or half of the way
// across. The cases use main with the message style, whose one button spans the row.
enum class Press { left, right, main };

// One answer to one dialog: the dialog raised as its owner raises it, the owner's state put in
// place first, the button pressed (with the field's text for input dialogs) and what the owner
// must see right after the answering frame.
struct ActionCase {
  // Becomes part of the test's name through case_name, so it must be unique within its suite and
  // hold only letters, digits and underscores.
  const char* name;
  const char* style;
  // Selects what an answer does. The same button has a different effect for each id, and an id the
  // dialog does not know leaves it with nothing to do but close.
  const char* actionID;
  const char* link;
  Press press;
  // Null leaves the field alone and suits dialogs without one. An empty string is a real entry:
  // the field is emptied before the button is pressed.
  const char* typed;
  // May be null, in which case nothing is prepared.
  std::function<void(App&)> arrange;
  // Must be set, since the test calls it without looking. A failed ASSERT in it leaves only the
  // check itself, and the test goes on to search the log.
  std::function<void(App&)> check;
};

// Cases print by name in failure messages.
[[maybe_unused]] void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Both the password the owners expect and the text typed in the matching cases. It must not be
// empty: a search for an empty string succeeds in any log, so the log test would fail every time.
const char* const password = "s3cret-Pass";

// Starts the screen with a message and a running loading picture, so a case can tell whether an
// answer cleared them or left them as they were.
init_mapDownloader* downloader(App& a) {
  auto* d = a.world.create<init_mapDownloader>();
  d->map_password_text = password;
  d->debugMessage = "Checking link";
  d->show_loading_gif = 1;
  return d;
}

ini_mapUpdater* updater(App& a) {
  auto* u = a.world.create<ini_mapUpdater>();
  u->map_password_text = password;
  return u;
}

// The notes editor while its "clear" question is open: its left button held, clicks blocked.
void notes_editor_asking(App& a) {
  auto* e = a.world.create<keyboardNotesV2>();
  // Both values are the opposite of what the "no" answer must leave, so an editor the answer never
  // reached fails the check.
  e->left_selected = 1;
  e->can_click = 0;
}

// Searches the whole log for a substring, so the match may lie inside a longer entry or come from
// an earlier step of the test.
bool logged(App& a, const std::string& s) {
  return a.debugMessageList.find(s) != std::string::npos;
}

class DialogActions : public ::testing::TestWithParam<ActionCase> {
 protected:
  // The test framework builds a new fixture for each case, so no case sees the app state another
  // one left.
  AppHarness h;
};

TEST_P(DialogActions, AnswerReachesItsOwner) {
  const ActionCase& c = GetParam();
  App& a = h.app();
  h.frames(3);
  if (c.arrange) c.arrange(a);
  notification* d = display_notification(c.style, "Title", "Text", c.link, c.actionID);
  // The fade-in takes ten frames and can_press turns 1 on the last of them. A tap before that
  // would be ignored and the case would fail for the wrong reason.
  h.frames(10);
  ASSERT_EQ(d->can_press, 1);
  if (c.typed) {
    ASSERT_NE(d->field(), nullptr);
    // Written straight into the field, past the keyboard, so the log test below concerns the
    // answering path alone.
    d->field()->Text = c.typed;
  }
  // The position is read only now because an input dialog grows taller and moves up after it is
  // raised. With x = 100 and body_width = 400, left taps at 200, main at 300 and right at 400.
  double row = d->y + d->body_height + d->button_height / 2;
  double px = c.press == Press::left    ? d->x + d->body_width * 0.25
              : c.press == Press::right ? d->x + d->body_width * 0.75
                                        : d->x + d->body_width / 2;
  h.tap(static_cast<float>(px), static_cast<float>(row));
  EXPECT_TRUE(d->closing());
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
                     // Guards the index below: with no opened link the check ends here instead of
                     // reading past the end.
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
                     // Pressing yes is not enough to open a link. With an empty one the attempt is
                     // not even logged.
                     EXPECT_TRUE(a.sys().opened_urls().empty());
                     EXPECT_FALSE(logged(a, "Opening URL"));
                   }},
        ActionCase{"deleteAll_ok_deletes_and_restarts", "question", "deleteAll", "", Press::right,
                   nullptr, [](App& a) { a.times_game_started = 7; },
                   [](App& a) {
                     // The app has started again from scratch, on a store written anew.
                     EXPECT_EQ(a.times_game_started, 0);
                     EXPECT_EQ(a.world.all<notification>().size(), 0u);
                   }},
        ActionCase{"deleteAll_cancel_only_closes", "question", "deleteAll", "", Press::left,
                   nullptr, [](App& a) { a.times_game_started = 7; },
                   [](App& a) {
                     // A restart would have put this back to 0, so finding the arranged 7 shows
                     // that the app kept running.
                     EXPECT_EQ(a.times_game_started, 7);
                     EXPECT_FALSE(logged(a, "Deleting all files"));
                   }},
        ActionCase{"update_yes_checks_the_password_next_frame", "question",
                   "want_to_download_map_update", "", Press::right, nullptr,
                   [](App& a) { updater(a); },
                   [](App& a) {
                     auto* u = a.world.find<ini_mapUpdater>();
                     ASSERT_NE(u, nullptr);
                     // The answer only arms timer 2. With one frame left, the updater acts on the
                     // next frame rather than inside the dialog's answer.
                     EXPECT_EQ(u->frames_left(2), 1);
                   }},
        ActionCase{"update_no_removes_the_updater", "question", "want_to_download_map_update", "",
                   Press::left, nullptr, [](App& a) { updater(a); },
                   [](App& a) { EXPECT_FALSE(a.world.exists<ini_mapUpdater>()); }},
        ActionCase{"import_ok_runs_the_import", "question", "importNotes", "", Press::right,
                   nullptr, nullptr, [](App& a) { EXPECT_TRUE(logged(a, "Empty Clipboard")); }},
        ActionCase{"import_cancel_only_closes", "question", "importNotes", "", Press::left, nullptr,
                   nullptr, [](App& a) { EXPECT_FALSE(logged(a, "Empty Clipboard")); }},
        ActionCase{"unlisted_id_only_closes", "question", "no-such-action", "", Press::right,
                   nullptr, nullptr, [](App& a) { EXPECT_EQ(a.free_to_move, 0); }}),
    case_name);

// The two password dialogs: the download screen's and the updater's.
INSTANTIATE_TEST_SUITE_P(
    Passwords, DialogActions,
    ::testing::Values(ActionCase{"download_right_password", "input", "url_password_1", "",
                                 Press::right, password, [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<init_mapDownloader>();
                                   EXPECT_EQ(d->received_correct_password, 1);
                                   EXPECT_EQ(d->can_show_progress, 1);
                                   // Still the value set by downloader: a right password keeps the
                                   // loading picture, while an empty answer takes it away.
                                   EXPECT_EQ(d->show_loading_gif, 1);
                                   EXPECT_EQ(d->frames_left(5), 1);
                                   // Timers 4 and 5 are alternatives. The right password arms 5
                                   // and leaves 4 alone, the wrong one does the reverse, and
                                   // either fires one frame later.
                                   EXPECT_FALSE(d->armed(4));
                                 }},
                      ActionCase{"download_wrong_password", "input", "url_password_1", "",
                                 Press::right, "wrong-one", [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<init_mapDownloader>();
                                   EXPECT_EQ(d->received_correct_password, 0);
                                   EXPECT_EQ(d->debugMessage, "Incorrect password");
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   EXPECT_FALSE(d->armed(5));
                                 }},
                      ActionCase{"download_ok_with_empty_field", "input", "url_password_1", "",
                                 Press::right, "", [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<init_mapDownloader>();
                                   // An empty field counts as a cancel and not as a wrong
                                   // password: the message is cleared instead of reading
                                   // "Incorrect password", and timer 4 is armed.
                                   EXPECT_EQ(d->debugMessage, "");
                                   EXPECT_EQ(d->show_loading_gif, 0);
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   EXPECT_EQ(d->received_correct_password, 0);
                                 }},
                      ActionCase{"download_cancel_with_typed_text", "input", "url_password_1", "",
                                 Press::left, password, [](App& a) { downloader(a); },
                                 [](App& a) {
                                   auto* d = a.world.find<init_mapDownloader>();
                                   EXPECT_EQ(d->debugMessage, "");
                                   EXPECT_EQ(d->frames_left(4), 1);
                                   // The text typed was the right password, so 0 here shows that
                                   // the left button drops the text without comparing it.
                                   EXPECT_EQ(d->received_correct_password, 0);
                                 }},
                      ActionCase{"update_right_password", "input", "url_password_updating", "",
                                 Press::right, password, [](App& a) { updater(a); },
                                 [](App& a) {
                                   auto* u = a.world.find<ini_mapUpdater>();
                                   ASSERT_NE(u, nullptr);
                                   EXPECT_EQ(u->received_correct_password, 1);
                                   EXPECT_EQ(u->frames_left(5), 1);
                                   // The log tells the outcome of the comparison, while the test
                                   // body checks that the password itself stays out of it.
                                   EXPECT_TRUE(logged(a, "Correct password"));
                                 }},
                      ActionCase{"update_ok_with_empty_field", "input", "url_password_updating", "",
                                 Press::right, "", [](App& a) { updater(a); },
                                 [](App& a) { EXPECT_FALSE(a.world.exists<ini_mapUpdater>()); }},
                      ActionCase{"update_cancel", "input", "url_password_updating", "", Press::left,
                                 password, [](App& a) { updater(a); },
                                 [](App& a) { EXPECT_FALSE(a.world.exists<ini_mapUpdater>()); }},
                      ActionCase{
                          "update_password_without_updater", "input", "url_password_updating", "",
                          Press::right, "wrong-one", nullptr,
                          [](App& a) { EXPECT_EQ(a.world.all<notification>().size(), 1u); }}),
    case_name);

// The PIN and notes dialogs, including the two message ids the dialog answers itself.
INSTANTIATE_TEST_SUITE_P(
    PinAndNotes, DialogActions,
    ::testing::Values(
        ActionCase{"pin_delete_clears_and_stores", "question", "changeDeletePIN", "", Press::left,
                   nullptr, [](App& a) { a.have_set_PIN = 1; },
                   [](App& a) {
                     // Here the left button is the one that deletes, whereas in the other
                     // questions of these tables it backs out. Swapping the sides would turn a
                     // change into a deletion.
                     EXPECT_EQ(a.have_set_PIN, 0);
                     EXPECT_TRUE(logged(a, "Dialog answer \"changeDeletePIN\": (empty)"));
                   }},
        ActionCase{"pin_change_opens_the_pin_screen", "question", "changeDeletePIN", "",
                   Press::right, nullptr, [](App& a) { a.have_set_PIN = 1; },
                   [](App& a) {
                     // Asking for a change leaves the flag alone, so a PIN still counts as set
                     // while the new one is yet to be entered.
                     EXPECT_EQ(a.have_set_PIN, 1);
                     EXPECT_TRUE(logged(a, "PIN screen requested: Change-PIN"));
                   }},
        ActionCase{"notes_clear_no", "question", "notes-clear-button", "", Press::left, nullptr,
                   notes_editor_asking,
                   [](App& a) {
                     auto* e = a.world.find<keyboardNotesV2>();
                     // Both answers let go of the held button. What sets "no" apart is that timer
                     // 5 stays unarmed.
                     EXPECT_EQ(e->left_selected, 0);
                     EXPECT_EQ(e->can_click, 1);
                     EXPECT_FALSE(e->armed(5));
                   }},
        ActionCase{"notes_clear_yes", "question", "notes-clear-button", "", Press::right, nullptr,
                   notes_editor_asking,
                   [](App& a) {
                     auto* e = a.world.find<keyboardNotesV2>();
                     EXPECT_EQ(e->left_selected, 0);
                     // "Yes" arms timer 5, due on the next frame, so the answer itself does not
                     // finish the work.
                     EXPECT_EQ(e->frames_left(5), 1);
                   }},
        ActionCase{"wrong_pin_ok_empties_the_entry_at_once", "message", "pinMessage", "",
                   Press::main, nullptr,
                   [](App& a) {
                     auto* p = a.world.create<pinScreen>();
                     // A filled entry and can at 0 make the reset visible: the answer must turn
                     // them into an empty entry and 1.
                     p->pin_number = "1234";
                     p->can = 0;
                   },
                   [](App& a) {
                     auto* p = a.world.find<pinScreen>();
                     EXPECT_EQ(p->pin_number, "");
                     EXPECT_EQ(p->can, 1);
                     EXPECT_EQ(a.world.all<notification>().size(), 1u);  // still fading
                   }},
        ActionCase{"copied_ok_releases_the_copy_button", "message", "notes-copy", "", Press::main,
                   nullptr, [](App& a) { a.world.create<keyboardNotesV2>()->right_selected = 1; },
                   [](App& a) { EXPECT_EQ(a.world.find<keyboardNotesV2>()->right_selected, 0); }}),
    case_name);

class DialogActionFlow : public ::testing::Test {
 protected:
  void SetUp() override { h.frames(3); }
  // Also answers a message dialog, whose single button covers this point too. The position is
  // worked out at each call, so it follows a dialog that has moved.
  void tap_right(const notification* d) {
    h.tap(static_cast<float>(d->x + d->body_width * 0.75),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
  }
  AppHarness h;
};

TEST_F(DialogActionFlow, WrongUpdatePasswordRaisesAMessageWhileTheOldDialogFades) {
  App& a = h.app();
  updater(a);
  notification* asked = display_notification("input", "Password Required",
                                             "Update found and it requires a password:", "",
                                             "url_password_updating", "", "none");
  h.frames(10);
  // Differs from the password set by updater, which is what makes the answer raise a second
  // dialog.
  asked->field()->Text = "wrong-one";
  tap_right(asked);
  auto dialogs = a.world.all<notification>();
  ASSERT_EQ(dialogs.size(), 2u);
  // Relies on the list being in order of creation: index 0 is the dialog just answered and index 1
  // the message it raised.
  notification* told = dialogs[1];
  EXPECT_TRUE(asked->closing());
  EXPECT_EQ(told->body_title, "Wrong Password");
  EXPECT_EQ(told->body_text, "Incorrect Password.");
  EXPECT_EQ(told->style, "message");
  // The updater starts fading out on the next frame; its loader takes ten frames to go.
  h.frames(1);
  auto* u = a.world.find<ini_mapUpdater>();
  ASSERT_NE(u, nullptr);
  EXPECT_LT(u->loader_alpha, 1);
  // The old dialog and the updater go, leaving the gate to the new dialog, which then answers by
  // itself.
  h.frames(9);
  EXPECT_FALSE(a.world.exists<ini_mapUpdater>());
  ASSERT_EQ(a.world.all<notification>().size(), 1u);
  EXPECT_EQ(a.world.find<notification>(), told);
  // The gate stays shut although a dialog has just gone, because the message still needs it.
  // Opening it here would let input through behind that message.
  EXPECT_EQ(a.free_to_move, 0);
  // The message was raised on the answering frame, so its ten frames of fade-in have passed
  // together with the old dialog's fade-out.
  ASSERT_EQ(told->can_press, 1);
  tap_right(told);
  h.frames(10);
  EXPECT_FALSE(a.world.exists<notification>());
  EXPECT_EQ(a.free_to_move, 1);
}

TEST_F(DialogActionFlow, AnsweringTakesTheFieldsTextAndFadesTheFieldOut) {
  App& a = h.app();
  downloader(a);
  notification* d =
      display_notification("input", "Enter Password", "This URL requires a password:", "",
                           "url_password_1", "prefilled");
  h.frames(10);
  notificationInputText* f = d->field();
  ASSERT_NE(f, nullptr);
  // Set by hand so that the 0 expected after the tap can only come from the answer.
  f->Active = 1;
  tap_right(d);
  EXPECT_EQ(f->Active, 0);
  // Nothing was typed, so the text compared was "prefilled", taken from the field. It is not the
  // password, hence this message.
  EXPECT_EQ(a.world.find<init_mapDownloader>()->debugMessage, "Incorrect password");
  EXPECT_TRUE(f->armed(2));
  // Two frames more than the ten of the dialog's fade, by which time both the dialog and its field
  // must be gone.
  h.frames(12);
  EXPECT_FALSE(a.world.exists<notificationInputText>());
  EXPECT_FALSE(a.world.exists<notification>());
}

TEST_F(DialogActionFlow, ChangeDeletePinClosesUnansweredOnceAPinScreenIsUp) {
  App& a = h.app();
  a.have_set_PIN = 1;
  notification* d = display_notification("question", "Delete/Change PIN",
                                         "Would you like to change or delete your PIN?", "",
                                         "changeDeletePIN", "", "left", "Delete", "Change");
  h.frames(10);
  // Appears while the question waits for an answer. One frame later the dialog must be closing
  // without either button having been pressed.
  a.world.create<pinScreen>();
  h.frames(1);
  EXPECT_TRUE(d->closing());
  EXPECT_EQ(a.have_set_PIN, 1);
  // An answered dialog would have left this entry, and "Delete" would also have cleared the flag.
  // Neither happening shows that the dialog merely closed.
  EXPECT_EQ(a.debugMessageList.find("Dialog answer"), std::string::npos);
}

TEST_F(DialogActionFlow, DeletingThePinIsStored) {
  App& a = h.app();
  a.have_set_PIN = 1;
  // Puts 1 in the store as well as in memory. Without it the relaunched app could read 0 simply
  // because nothing had ever been saved.
  ini_saveKey("data", "have_set_PIN", 1.0);
  notification* d = display_notification("question", "Delete/Change PIN", "?", "",
                                         "changeDeletePIN", "", "left", "Delete", "Change");
  h.frames(10);
  h.tap(static_cast<float>(d->x + d->body_width * 0.25),
        static_cast<float>(d->y + d->body_height + d->button_height / 2));
  h.relaunch();
  h.frames(2);
  // Asks the harness for the app again, since the reference taken above belongs to the run before
  // the relaunch.
  EXPECT_EQ(h.app().have_set_PIN, 0);
}

}  // namespace
