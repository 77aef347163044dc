/*
 * Checks the badge that counts unread notices and opens them one by one when pressed. Notices are
 * rows of the app's notify_grid, with the read flag in column 4; a press opens the oldest unread
 * row as a dialog, sets its flag and lowers the count. Rows added from outside reach the count
 * only after request_notification_recount and a frame. The tests tap and read pixels as a user
 * would, then compare the badge, the table, the dialogs and the opened links.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialogs/display_notification.h"
#include "dialogs/notification.h"
#include "dialogs/notification_controller.h"
#include "dialogs/notifications.h"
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
    // With 0 the badge is neither drawn nor open to presses.
    a.mapsDownloaded = 1;
    addNotification("01", "Rate App?", "Would you like to help by rating Terravo?", "question",
                    "https://example.org/rate");
    addNotification("03",
                    "Did you know:", "Terravo is available for both Apple and Android platforms.",
                    "message", "https://example.org/rate");
    request_notification_recount();
    h.frames(1);
  }
  notificationController& badge() { return *h.app().world.find<notificationController>(); }
  void press_badge() { h.tap(static_cast<float>(badge().x), static_cast<float>(badge().y)); }
  bool badge_drawn() {
    // Left of the count, well inside the circle.
    Rgba p = h.pixel(static_cast<int>(badge().x - 0.36 * badge().badge_size),
                     static_cast<int>(badge().y));
    // A strong red: white or grey fails on green and blue.
    return p.r > 200 && p.g < 110 && p.b < 120;
  }
  int dialogs() { return static_cast<int>(h.app().world.all<notification>().size()); }
  // Presses a dialog's left half (or its single button) once it accepts presses.
  void dismiss(notification* d) {
    h.frames(10);
    // A quarter of the width lies in "No" on a question and still inside the single button of a
    // message; the height is the middle of the button row under the body.
    h.tap(static_cast<float>(d->x + d->body_width * 0.25),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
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
  const Expect order[] = {
      {3, "Welcome", "message"}, {2, "Rate App?", "question"}, {1, "Did you know:", "message"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(order[i].title);
    EXPECT_EQ(badge().iconNum, order[i].count);
    EXPECT_TRUE(badge_drawn());
    press_badge();
    // The count drops when the dialog opens, not when it closes.
    EXPECT_EQ(badge().iconNum, order[i].count - 1);
    ASSERT_EQ(dialogs(), 1);
    notification* d = a.world.find<notification>();
    EXPECT_EQ(d->body_title, order[i].title);
    EXPECT_EQ(d->style, order[i].style);
    EXPECT_EQ(d->actionID, "url");
    EXPECT_EQ(a.notify_grid.number(4, i), 1);
    // The notice keeps the component's own labels.
    h.frames(1);
    if (std::string(order[i].style) == "question") {
      EXPECT_EQ(d->leftButton_text, "No");
      EXPECT_EQ(d->rightButton_text, "Yes");
    }
    dismiss(d);
    EXPECT_EQ(dialogs(), 0);
    // While this is 0 the badge takes no presses, so the next round depends on it.
    EXPECT_EQ(a.free_to_move, 1);
  }
  EXPECT_EQ(badge().iconNum, 0);
  EXPECT_FALSE(badge_drawn());
  press_badge();
  EXPECT_EQ(dialogs(), 0);
  // "No" on the question and "Ok" on the message with a link open nothing.
  EXPECT_TRUE(a.sys().opened_urls().empty());

  // The read flags are stored.
  h.relaunch();
  h.frames(2);
  // a refers to the app that relaunch destroyed, so the table is fetched anew.
  const Table& g = h.app().notify_grid;
  // Still three rows: the second start has not added another welcome.
  ASSERT_EQ(g.height(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(g.number(4, r), 1) << r;
}

TEST_F(InboxBadge, QuestionAnsweredYesOpensItsLink) {
  App& a = h.app();
  a.notify_grid.set(4, 0, 1.0);  // the welcome has been read
  request_notification_recount();
  h.frames(1);
  // Row 1 is now the oldest unread, so one press reaches the question.
  press_badge();
  notification* d = a.world.find<notification>();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->body_title, "Rate App?");
  h.frames(10);
  h.tap(static_cast<float>(d->x + d->body_width * 0.75),
        static_cast<float>(d->y + d->body_height + d->button_height / 2));
  ASSERT_EQ(a.sys().opened_urls().size(), 1u);
  EXPECT_EQ(a.sys().opened_urls()[0], "https://example.org/rate");
}

struct GuardCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture.
  void (*arrange)(App&);
};

// InboxBadge is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would add a second Test base.
class InboxBadgeGuards : public InboxBadge, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(InboxBadgeGuards, PressDoesNothing) {
  App& a = h.app();
  GetParam().arrange(a);
  h.frames(12);
  // Taken after arrange, since dialog_up has put up a dialog of its own.
  int before = dialogs();
  press_badge();
  EXPECT_EQ(badge().iconNum, 3);
  EXPECT_EQ(dialogs(), before);
  EXPECT_EQ(a.notify_grid.number(4, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    All, InboxBadgeGuards,
    ::testing::Values(GuardCase{"dialog_up",
                                [](App&) { display_notification("message", "Busy", "Wait"); }},
                      GuardCase{"pin_screen_up", [](App& a) { a.world.create<pinScreen>(); }},
                      GuardCase{"map_open", [](App& a) { a.map_out = 1; }},
                      GuardCase{"input_gate_held", [](App& a) { a.free_to_move = 0; }},
                      GuardCase{"demo_maps_only", [](App& a) { a.mapsDownloaded = 0; }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InboxBadge, HiddenWhileOnlyTheDemoMapsAreInstalled) {
  h.app().mapsDownloaded = 0;
  h.frames(1);
  // Hiding leaves the count as it is.
  EXPECT_EQ(badge().iconNum, 3);
  EXPECT_FALSE(badge_drawn());
}

TEST_F(InboxBadge, AdditionsShowOnlyAfterARecount) {
  App& a = h.app();
  addNotification("02", "App Update", "App update available. Would you like to update?", "question",
                  "");
  h.frames(1);
  EXPECT_EQ(badge().iconNum, 3);
  request_notification_recount();
  h.frames(1);
  EXPECT_EQ(badge().iconNum, 4);
  // A known id, even read, is not added again; the table is still saved.
  a.notify_grid.set(4, 1, 1.0);
  // Row 1 holds id 01. The new body must not replace the old one, and the height stays 4: the
  // welcome, 01, 03 and 02.
  addNotification("01", "Rate App?", "again", "question", "");
  EXPECT_EQ(a.notify_grid.height(), 4);
  EXPECT_EQ(a.notify_grid.text(2, 1), "Would you like to help by rating Terravo?");
  EXPECT_NE(a.debugMessageList.find("Doubled up message 1"), std::string::npos);
  // The 1 is the read flag set above, so a file saved before that would not match.
  EXPECT_NE(h.store_text().find("rating Terravo?\",\"question\",1"), std::string::npos)
      << h.store_text();
}

}  // namespace
