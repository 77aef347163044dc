/*
 * Counts the unread rows of the notice grid, shows the number as a badge and opens the first of
 * them when pressed. The number is kept in iconNum between counts, so grid and badge agree only
 * after creation, after the recount timer or after an opening that started from a current count.
 * Opening a notice fills a new dialog, sets the row's flag and then saves the grid.
 */
#include "notification_controller.h"

#include <cmath>
#include <string>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../settings/pin_screen.h"
#include "../viewer/map_display.h"
#include "notification.h"
#include "notifications.h"

namespace {
constexpr Colour badge_red = make_colour(236, 72, 85);

int unread() {
  const Table& g = app().notify_grid;
  // A row is unread while column 4 holds 0; opening it writes 1 there.
  int n = 0;
  for (int r = 0; r < g.height(); ++r)
    if (g.number(4, r) == 0) ++n;
  return n;
}
}  // namespace

void notificationController::create() {
  App& a = app();
  // Drawn just above the library banner, below any map screen.
  depth = depth::library - 1;
  // Half the banner's height, which also sets the font and the touch area: a banner 80 high gives
  // a badge of 40 and a touch square of 80.
  badge_size = a.banner_height / 2;
  x = a.screen_w - a.settingsIconPadding;
  y = a.sbs + a.banner_height / 2;
  count_font = font(0, 0.8 * badge_size, "", 0);
  int px = std::max(1, static_cast<int>(std::lround(badge_size)));
  circle_ = a.icon("badge", px, px);
  can_press = 1;
  iconNum = unread();
}

void notificationController::timer(int n) {
  // Other timer numbers leave the count as it is.
  if (n == recount_timer) iconNum = unread();
}

// A count of 0 refuses the press, as draw() shows nothing then. An open map or a modal layer also
// keeps the press from reaching the badge beneath it.
bool notificationController::accepts_press() const {
  App& a = app();
  return can_press == 1 && iconNum > 0 && a.free_to_move == 1 && a.mapsDownloaded == 1 &&
         a.map_out == 0 && !map_view_exists() && !modal_layer_up();
}

void notificationController::update() {
  if (!accepts_press()) return;
  const Pointer& p = app().input.finger[0];
  if (!p.pressed) return;
  if (!touch_area().contains(p.x, p.y)) return;
  open_oldest_unread();
}

void notificationController::open_oldest_unread() {
  App& a = app();
  Table& g = a.notify_grid;
  // -1 means not found yet and doubles as the loop's stop condition, so the lowest unread row
  // wins.
  int row = -1;
  for (int r = 0; r < g.height() && row < 0; ++r)
    if (g.number(4, r) == 0) row = r;
  if (row < 0) {
    // The count was stale: nothing unread is left.
    iconNum = 0;
    return;
  }
  // Only reached when an unread row exists, so exactly one row leaves the count.
  --iconNum;
  auto* d = a.world.create<notification>();
  // Notices are messages or questions; any other stored style shows as a message.
  d->style = g.text(3, row) == "question" ? "question" : "message";
  // With this id the dialog's answer is routed back to the dialog itself, which opens the link
  // given below.
  d->actionID = "url";
  d->body_title = g.text(1, row);
  d->body_text = g.text(2, row);
  d->myURL = g.text(5, row);
  g.set(4, row, 1.0);
  saveNotifyGrid();
}

LayoutRect notificationController::touch_area() const {
  // The square is centred on the badge, so the area reaches half a badge beyond it on each side
  // before the minimum size applies.
  return LayoutRect::around(x, y, 2 * badge_size, 2 * badge_size)
      .grown_to(min_touch(), min_touch());
}

void notificationController::report_layout(LayoutReport& report) const {
  if (iconNum <= 0 || app().mapsDownloaded != 1) return;
  report.add({"inbox", LayoutKind::icon, std::to_string(iconNum),
              LayoutRect::around(x, y, badge_size, badge_size), touch_area()});
}

void notificationController::draw() {
  App& a = app();
  if (iconNum <= 0 || a.mapsDownloaded != 1) return;
  Renderer& r = a.r();
  if (circle_)
    r.draw_image_part(*circle_, 0, 0, circle_->width(), circle_->height(), x - badge_size / 2,
                      y - badge_size / 2, badge_size, badge_size, badge_red, 1);
  else
    r.fill_circle(x, y, badge_size / 2, badge_red, 1);
  r.draw_text(std::to_string(iconNum), x, y, count_font, HAlign::centre, VAlign::middle, c_white,
              1);
}
