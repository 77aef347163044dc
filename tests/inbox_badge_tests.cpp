/*
 * Checks the inbox badge through the running app: its count, whether it is drawn, and what a press
 * on it opens. The fixture fills the notice table and asks for a recount; the tests then tap at
 * positions read from the live badge and dialog objects and compare the count, the dialogs, the
 * read flags and the opened links. Stepping enough frames between taps matters, since a dialog
 * does not take presses at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog.h"
#include "dialogs/inbox.h"
#include "dialogs/notices.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "settings/pin_screen.h"

namespace {

// A pack is installed and three unread notices wait: the welcome, a question with a link and a
// message with a link.
class InboxBadge : public ::testing::Test {
 protected:
  void SetUp() override {
    h.frames(3);  // the first run's welcome notice arrives on the first frame
    App& a = h.app();
    // With 0 here the badge is not drawn and ignores presses, as the tests of the demo maps show.
    a.facts.maps_downloaded = 1;
    add_notice("01", "Rate App?", "Would you like to help by rating Terravo?", "question",
               "https://example.org/rate");
    add_notice("03", "Did you know:", "Terravo is available for both Apple and Android platforms.",
               "message", "https://example.org/rate");
    // Adding a notice leaves the count as it was; the recount takes effect in the next frame.
    request_inbox_recount();
    h.frames(1);
  }
  Inbox& badge() { return *h.app().world.find<Inbox>(); }
  void press_badge() { h.tap(static_cast<float>(badge().x), static_cast<float>(badge().y)); }
  bool badge_drawn() {
    // Left of the count, well inside the circle.
    Rgba p = h.pixel(static_cast<int>(badge().x - 0.36 * badge().badge_size),
                     static_cast<int>(badge().y));
    // All three channels are tested so that a white or grey pixel, whose green and blue are high
    // too, does not pass for the red circle.
    return p.r > 200 && p.g < 110 && p.b < 120;
  }
  int dialogs() { return static_cast<int>(h.app().world.all<Dialog>().size()); }
  // Presses a dialog's left half (or its single button) once it accepts presses.
  void dismiss(Dialog* d) {
    h.frames(10);
    // A quarter of the width hits the left button: with x 20 and body_width 400 the tap lands at
    // 120. The buttons lie below the body, hence half a button's height further down.
    h.tap(static_cast<float>(d->x + d->body_width * 0.25),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
    // Lets the dialog finish closing. Callers expect it to be gone from the world after this, so
    // `d` must not be used again.
    h.frames(11);
  }

  AppHarness h;
};

TEST_F(InboxBadge, CountsDownAsTheOldestUnreadNoticesOpen) {
  App& a = h.app();
  struct Expect {
    int count;
    const char* title;
    const char* style;
  };
  // Each count is the one before the press, in the order the notices were added.
  const Expect order[] = {
      {3, "Welcome", "message"}, {2, "Rate App?", "question"}, {1, "Did you know:", "message"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(order[i].title);
    EXPECT_EQ(badge().unread_count, order[i].count);
    EXPECT_TRUE(badge_drawn());
    press_badge();
    // The count drops on the press itself, while the dialog is still open.
    EXPECT_EQ(badge().unread_count, order[i].count - 1);
    ASSERT_EQ(dialogs(), 1);
    Dialog* d = a.world.find<Dialog>();
    EXPECT_EQ(d->body_title, order[i].title);
    EXPECT_EQ(d->style, order[i].style);
    EXPECT_EQ(d->action_id, "url");
    // The column comes first, then the row: column 4 is the read flag, and row i is the notice
    // just opened.
    EXPECT_EQ(a.tables.inbox_notices.number(4, i), 1);
    // The notice keeps the component's own labels.
    h.frames(1);
    if (std::string(order[i].style) == "question") {
      EXPECT_EQ(d->left_button_text, "No");
      EXPECT_EQ(d->right_button_text, "Yes");
    }
    dismiss(d);
    EXPECT_EQ(dialogs(), 0);
    // The gate must be free again, or the next turn's press would be ignored.
    EXPECT_EQ(a.input_gate.free, 1);
  }
  EXPECT_EQ(badge().unread_count, 0);
  EXPECT_FALSE(badge_drawn());
  press_badge();
  EXPECT_EQ(dialogs(), 0);
  // "No" on the question and "Ok" on the message with a link open nothing.
  EXPECT_TRUE(a.sys().opened_urls().empty());

  // The read flags are stored.
  h.relaunch();
  h.frames(2);
  // The relaunch destroyed the App that `a` refers to, so the table is fetched through the harness
  // again.
  const Table& g = h.app().tables.inbox_notices;
  // Still three rows: the second launch did not add another welcome.
  ASSERT_EQ(g.height(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(g.number(4, r), 1) << r;
}

TEST_F(InboxBadge, QuestionAnsweredYesOpensItsLink) {
  App& a = h.app();
  a.tables.inbox_notices.set(4, 0, 1.0);  // the welcome has been read
  request_inbox_recount();
  h.frames(1);
  press_badge();
  Dialog* d = a.world.find<Dialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->body_title, "Rate App?");
  h.frames(10);
  // Three quarters of the width hits the right button, "Yes". The link is opened within the tap's
  // own two frames.
  h.tap(static_cast<float>(d->x + d->body_width * 0.75),
        static_cast<float>(d->y + d->body_height + d->button_height / 2));
  ASSERT_EQ(a.sys().opened_urls().size(), 1u);
  EXPECT_EQ(a.sys().opened_urls()[0], "https://example.org/rate");
}

// One state in which the badge must ignore a press. `name` becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores; `arrange` is a plain function
// pointer, so its lambda cannot capture.
struct GuardCase {
  const char* name;
  void (*arrange)(App&);
};

class InboxBadgeGuards : public InboxBadge, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(InboxBadgeGuards, PressDoesNothing) {
  App& a = h.app();
  GetParam().arrange(a);
  h.frames(12);
  // Counted after `arrange`, because the dialog_up case has put up a dialog of its own.
  int before = dialogs();
  press_badge();
  EXPECT_EQ(badge().unread_count, 3);
  EXPECT_EQ(dialogs(), before);
  EXPECT_EQ(a.tables.inbox_notices.number(4, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    All, InboxBadgeGuards,
    ::testing::Values(GuardCase{"dialog_up", [](App&) { show_dialog("message", "Busy", "Wait"); }},
                      GuardCase{"pin_screen_up", [](App& a) { a.world.create<PinScreen>(); }},
                      GuardCase{"map_open", [](App& a) { a.map_screen.open = 1; }},
                      GuardCase{"input_gate_held", [](App& a) { a.input_gate.free = 0; }},
                      GuardCase{"demo_maps_only", [](App& a) { a.facts.maps_downloaded = 0; }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InboxBadge, HiddenWhileOnlyTheDemoMapsAreInstalled) {
  h.app().facts.maps_downloaded = 0;
  h.frames(1);
  // The count stays at 3, so the badge is hidden because of the maps and not for want of unread
  // notices.
  EXPECT_EQ(badge().unread_count, 3);
  EXPECT_FALSE(badge_drawn());
}

TEST_F(InboxBadge, AdditionsShowOnlyAfterARecount) {
  App& a = h.app();
  add_notice("02", "App Update", "App update available. Would you like to update?", "question", "");
  h.frames(1);
  EXPECT_EQ(badge().unread_count, 3);
  request_inbox_recount();
  h.frames(1);
  EXPECT_EQ(badge().unread_count, 4);
  // A known id, even read, is not added again; the table is still saved.
  a.tables.inbox_notices.set(4, 1, 1.0);
  add_notice("01", "Rate App?", "again", "question", "");
  EXPECT_EQ(a.tables.inbox_notices.height(), 4);
  // Row 1 keeps its first text; the "again" of the second call is dropped.
  EXPECT_EQ(a.tables.inbox_notices.text(2, 1), "Would you like to help by rating Terravo?");
  EXPECT_NE(a.log.text.find("Doubled up message 1"), std::string::npos);
  // The trailing 1 is the read flag set directly in the table above, so finding it in the file
  // shows that the refused addition still saved the table.
  EXPECT_NE(h.store_text().find("rating Terravo?\",\"question\",1"), std::string::npos)
      << h.store_text();
}

}  // namespace
