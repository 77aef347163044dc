/*
 * Shows how many notices are unread and turns a press on that number into a dialog. The count is
 * cached: creation and the recount timer read it from the table, and opening a notice lowers it by
 * one. Each update passes a press through the gate and the touch area before a row is looked up,
 * shown and marked read. Drawing and the layout report share one test, so a hidden badge is not
 * reported either.
 */
#include "inbox.h"

#include <cmath>
#include <string>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "dialog.h"
#include "notices.h"

namespace {
constexpr Colour badge_red = make_colour(236, 72, 85);

int unread() {
  const Table& g = app().tables.inbox_notices;
  int n = 0;
  // Column 4 is the read flag, so flags 1, 0, 0 give a count of 2; an empty table gives 0.
  for (int r = 0; r < g.height(); ++r)
    if (g.number(4, r) == 0) ++n;
  return n;
}
}  // namespace

void Inbox::create() {
  App& a = app();
  // Drawn just above the library banner, below any map screen.
  depth = depth::library - 1;
  badge_size = a.screen.banner_height / 2;
  x = a.screen.w - a.screen.settings_icon_padding;
  y = a.screen.status_bar_h + a.screen.banner_height / 2;
  count_font = font(0, 0.8 * badge_size, "", 0);
  // A picture needs at least one pixel: a size of 0.4 would round to 0 and is raised to 1.
  int px = std::max(1, static_cast<int>(std::lround(badge_size)));
  circle_ = a.icon("badge", px, px);
  can_press = 1;
  unread_count = unread();
}

void Inbox::timer(int n) {
  if (n == recount_timer) unread_count = unread();
}

// The count and the download test match those in draw(), so a badge that is not drawn takes no
// press. The other conditions leave the press to whatever lies above the library.
bool Inbox::accepts_press() const {
  App& a = app();
  return can_press == 1 && unread_count > 0 && a.input_gate.free == 1 &&
         a.facts.maps_downloaded == 1 && a.map_screen.open == 0 &&
         !app().navigation().map_screen_up() && !modal_layer_up();
}

void Inbox::update() {
  if (!accepts_press()) return;
  const Pointer& p = app().input.finger[0];
  if (!p.pressed) return;
  if (!touch_area().contains(p.x, p.y)) return;
  open_oldest_unread();
}

void Inbox::open_oldest_unread() {
  App& a = app();
  Table& g = a.tables.inbox_notices;
  // add_notice() appends, so the first row with flag 0 is the oldest unread one. The search ends
  // as soon as `row` is set.
  int row = -1;
  for (int r = 0; r < g.height() && row < 0; ++r)
    if (g.number(4, r) == 0) row = r;
  if (row < 0) {
    // The count was stale: nothing unread is left.
    unread_count = 0;
    return;
  }
  // Keeps the number in step with the flag set below without another pass over the table.
  --unread_count;
  auto* d = a.world.create<Dialog>();
  // Notices are messages or questions; any other stored style shows as a message.
  d->style = g.text(3, row) == "question" ? "question" : "message";
  d->action_id = "url";
  d->body_title = g.text(1, row);
  d->body_text = g.text(2, row);
  d->link_url = g.text(5, row);
  // The flag must be set before the save, or the notice would be stored as unread.
  g.set(4, row, 1.0);
  save_notices();
}

LayoutRect Inbox::touch_area() const {
  return LayoutRect::around(x, y, 2 * badge_size, 2 * badge_size)
      .grown_to(min_touch(), min_touch());
}

void Inbox::report_layout(LayoutReport& report) const {
  if (unread_count <= 0 || app().facts.maps_downloaded != 1) return;
  report.add({"inbox", LayoutKind::icon, std::to_string(unread_count),
              LayoutRect::around(x, y, badge_size, badge_size), touch_area()});
}

void Inbox::draw() {
  App& a = app();
  if (unread_count <= 0 || a.facts.maps_downloaded != 1) return;
  Renderer& r = a.r();
  // Without the badge picture a plain circle of the same diameter and colour stands in.
  if (circle_)
    r.draw_image_part(*circle_, 0, 0, circle_->width(), circle_->height(), x - badge_size / 2,
                      y - badge_size / 2, badge_size, badge_size, badge_red, 1);
  else
    r.fill_circle(x, y, badge_size / 2, badge_red, 1);
  r.draw_text(std::to_string(unread_count), x, y, count_font, HAlign::centre, VAlign::middle,
              c_white, 1);
}
