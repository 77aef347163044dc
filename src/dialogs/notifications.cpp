/*
 * Appends notices to the shared inbox table and saves it. New rows go to the end, and the badge
 * relies on that order to find the oldest one. Adding a row leaves the badge's cached count as it
 * was, so a row added while the badge exists needs request_notification_recount() to be counted.
 */
#include "notifications.h"

#include "../core/app.h"
#include "../core/store.h"
#include "notification_controller.h"

void saveNotifyGrid() { store_save_table("global.notify_grid", app().notify_grid); }

void addNotification(const std::string& id, const std::string& title, const std::string& text,
                     const std::string& style, const std::string& link) {
  Table& g = app().notify_grid;
  bool duplicate = false;
  for (int r = 0; r < g.height(); ++r)
    if (g.text(0, r) == id) {
      DM("Doubled up message " + std::to_string(r));
      duplicate = true;
    }
  if (!duplicate) {
    int r = g.height();
    // The old height is the new row's index and has to be read before the resize: with 3 rows
    // stored, r is 3 and the table grows to 4.
    g.resize(6, r + 1);
    g.set(0, r, id);
    g.set(1, r, title);
    g.set(2, r, text);
    g.set(3, r, style);
    g.set(4, r, 0.0);
    g.set(5, r, link);
  }
  saveNotifyGrid();
}

void request_notification_recount() {
  if (auto* c = app().world.find<notificationController>())
    c->arm(notificationController::recount_timer, 1);
}

void queue_launch_notices() {
  App& a = app();
  int n = a.times_game_started;
  if (n == a.askToRateNum || n == 125 || n == 250)
    addNotification("01", "Rate App?", "Would you like to help by rating Terravo?", "question",
                    a.rateURL);
  if (n == 10)
    addNotification("03",
                    "Did you know:", "Terravo is available for both Apple and Android platforms.",
                    "message", a.rateURL);
}

void add_welcome_notice() {
  addNotification("", "Welcome",
                  "I hope you enjoy using Terravo. Please see the settings for more options.",
                  "message", "");
  request_notification_recount();
}
