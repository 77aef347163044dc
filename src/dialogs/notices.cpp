/*
 * Keeps the stored list of notices: a new one is appended as an unread row, and the table is
 * written to the store under a fixed key. The badge holds its own count, so a change shows there
 * only after a recount.
 */
#include "notices.h"

#include "../core/app.h"
#include "../core/store.h"
#include "inbox.h"

// The launch at which the app first asks to be rated.
constexpr int rate_prompt_launches = 50;

void save_notices() { store_save_table("global.notify_grid", app().tables.inbox_notices); }

void add_notice(const std::string& id, const std::string& title, const std::string& text,
                const std::string& style, const std::string& link) {
  Table& g = app().tables.inbox_notices;
  bool duplicate = false;
  for (int r = 0; r < g.height(); ++r)
    if (g.text(0, r) == id) {
      log_line("Doubled up message " + std::to_string(r));
      duplicate = true;
    }
  if (!duplicate) {
    int r = g.height();
    // The old height is the new row's index: with 3 rows, `r` is 3 and the table grows to 4.
    g.resize(6, r + 1);
    g.set(0, r, id);
    g.set(1, r, title);
    g.set(2, r, text);
    g.set(3, r, style);
    // Flag 0 makes the row count as unread.
    g.set(4, r, 0.0);
    g.set(5, r, link);
  }
  save_notices();
}

void request_inbox_recount() {
  if (auto* c = app().world.find<Inbox>()) c->arm(Inbox::recount_timer, 1);
}

// Changes only the table; the badge takes these rows in when it next counts.
void queue_launch_notices() {
  App& a = app();
  int n = a.facts.launch_count;
  if (n == rate_prompt_launches || n == 125 || n == 250)
    add_notice("01", "Rate App?", "Would you like to help by rating Terravo?", "question",
               a.facts.rate_url);
  if (n == 10)
    add_notice("03", "Did you know:", "Terravo is available for both Apple and Android platforms.",
               "message", a.facts.rate_url);
}

void add_welcome_notice() {
  add_notice("", "Welcome",
             "I hope you enjoy using Terravo. Please see the settings for more options.", "message",
             "");
  request_inbox_recount();
}
