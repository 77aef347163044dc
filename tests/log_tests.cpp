#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "debug_panel_fixture.h"
#include "dialogs/dialog.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "online/pack_download_screen.h"
#include "pin_fixture.h"

namespace {

long lines_in(const std::string& log) { return std::count(log.begin(), log.end(), '\n'); }

// The count on the first line of a log that lost lines, -1 when it has none.
long dropped_count(const std::string& log) {
  const std::string head = "\n[";
  if (log.rfind(head, 0) != 0) return -1;
  std::size_t end = log.find(" older lines dropped]\n");
  if (end == std::string::npos) return -1;
  return std::stol(log.substr(head.size(), end - head.size()));
}

TEST(LogBound, ALogWithinTheBoundStaysAsItIs) {
  std::string log = "\nfirst\nsecond";
  long dropped = 0;
  bound_log(log, dropped, 13);
  EXPECT_EQ(log, "\nfirst\nsecond");
  EXPECT_EQ(dropped, 0);
}

TEST(LogBound, TheOldestLinesGoAndTheFirstLineCountsThem) {
  std::string log;
  long dropped = 0;
  for (int i = 0; i < 1000; ++i) {
    log += "\nmessage " + std::to_string(i);
    bound_log(log, dropped, 1000);
    ASSERT_LE(log.size(), 1000u);
  }
  ASSERT_GT(dropped, 0);
  EXPECT_EQ(dropped_count(log), dropped);
  // The kept lines are the newest, in order, with none missing between them.
  const long kept = lines_in(log) - 1;
  EXPECT_EQ(dropped + kept, 1000);
  EXPECT_NE(log.find("\nmessage " + std::to_string(1000 - kept) + "\n"), std::string::npos);
  EXPECT_TRUE(log.ends_with("\nmessage 999"));
}

TEST(LogBound, ALineLongerThanTheBoundKeepsItsEnd) {
  std::string log = "\nearlier\n" + std::string(5000, 'x') + "\xC3\xA9" + "end";
  long dropped = 0;
  bound_log(log, dropped, 1000);
  EXPECT_LE(log.size(), 1000u);
  EXPECT_TRUE(
      log.ends_with("xx\xC3\xA9"
                    "end"));
  EXPECT_EQ(dropped, 2);
  // No broken character where the line was cut.
  std::size_t body = log.find("\n...");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(static_cast<unsigned char>(log[body + 4]) & 0xC0, 0x80);
}

TEST(LogBound, TheAppsLogKeepsItsNewestMegabyte) {
  AppHarness h;
  h.frames(2);
  App& a = h.app();
  const long before = lines_in(a.log.text);
  const std::string filler(90, '-');
  const int messages = 15000;
  for (int i = 0; i < messages; ++i) log_line("Line " + std::to_string(i) + " " + filler);
  const std::string& log = a.log.text;
  EXPECT_LE(log.size(), log_limit);
  EXPECT_GT(log.size(), log_limit / 2);
  const long dropped = dropped_count(log);
  ASSERT_GT(dropped, 0);
  EXPECT_EQ(dropped + lines_in(log) - 1, before + messages);
  EXPECT_TRUE(log.ends_with("\nLine " + std::to_string(messages - 1) + " " + filler));
}

// Typed passwords and PINs: the dialog's field and the PIN pad, through every way they are
// handled, never reach the log, nor its copy on the clipboard.
class Secrets : public PinTest {};

TEST_F(Secrets, NeverReachTheLog) {
  const std::string password = "Tr0ub4dor&3", pin_set = "7391", pin_wrong = "8264";
  // A pack's password, answered right and then wrong. The log of each answer is read on its
  // frame: a right one restarts the app here, where the screen has no descriptor to read.
  std::string answer_logs;
  for (const char* typed : {"Tr0ub4dor&3", "Tr0ub4dor&3-not"}) {
    auto* screen = a().world.create<PackDownloadScreen>();
    const ComponentId screen_id = screen->id();
    screen->map_password_text = password;
    show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1");
    h.frames(12);
    ASSERT_NE(dialog(), nullptr);
    h.type(typed);
    a().keyboard.hide();
    h.frames(2);
    Dialog* d = dialog();
    h.tap(static_cast<float>(d->x + d->body_width * 0.75),
          static_cast<float>(d->y + d->body_height + d->button_height / 2));
    answer_logs += a().log.text;
    h.frames(15);
    answer_logs += a().log.text;
    if (auto* still = a().world.get(screen_id)) a().world.destroy(still);
    h.frames(2);
  }
  ASSERT_NE(answer_logs.find("Dialog answer \"url_password_1\""), std::string::npos);
  // A PIN set up, entered right, entered wrong, changed.
  store_pin(std::string(), 0, 0);
  open("Initial-Setup");
  enter(pin_set);
  tap_save();
  settle();
  ASSERT_TRUE(logged("PIN saved"));
  open("Continue");
  enter(pin_set);
  settle();
  ASSERT_TRUE(logged("PIN accepted"));
  open("Continue");
  wrong_try(pin_wrong);
  ASSERT_NE(pin(), nullptr);
  enter(pin_set);
  settle();
  open("Change-PIN");
  enter(pin_wrong);
  tap_save();
  settle();

  // The log as the debug panel copies it.
  for (int i = 0; i < 20; ++i) h.tap(a().screen.w / 2.0f, 30);
  auto* panel = a().world.find<DebugPanel>();
  ASSERT_EQ(panel->state, 1);
  h.tap(a().screen.w / 2.0f, static_cast<float>(layout_unit_h(45)));
  const std::string copied = a().sys().clipboard_get();
  ASSERT_NE(copied.find("PIN saved"), std::string::npos);

  for (const std::string& where : {answer_logs, a().log.text, copied}) {
    EXPECT_EQ(where.find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(where.find(pin_set), std::string::npos);
    EXPECT_EQ(where.find(pin_wrong), std::string::npos);
  }
}

}  // namespace
