#include "metrics.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app.h"
#include "desktop_status_bar.h"

double layout_unit_w(double p) { return app().screen.w * p / 100.0; }
double layout_unit_h(double p) { return app().screen.h * p / 100.0; }
double size_unit_w(double p) { return std::min(app().screen.w, app().screen.h) * p / 100.0; }
double size_unit_h(double p) { return std::max(app().screen.w, app().screen.h) * p / 100.0; }
bool landscape() { return app().screen.w > app().screen.h; }

double status_bar_height() {
  App& a = app();
  switch (a.device()) {
    case DeviceKind::ios:
      if (a.screen.w == 1242 && a.screen.h == 2208) return 60;
      if (a.screen.w == 768 && a.screen.h == 1024) return 20;
      return 40;
    case DeviceKind::android: return 0;
    case DeviceKind::desktop: return 20;
  }
  return 0;
}

double default_density(DeviceKind device, int width, int height) {
  double short_side = std::min(width, height), long_side = std::max(width, height);
  if (long_side > 1.65 * short_side) {
    if (device != DeviceKind::ios) return short_side / 360;
    if (short_side >= 1080) return 3;
    if (short_side >= 640) return 2;
    return short_side / 320;
  }
  return std::max(1.0, std::round(short_side / 700));
}

double pt(double points) { return points * app().density(); }

double min_touch() { return pt(app().device() == DeviceKind::ios ? 44 : 48); }

double scale_down_to_grid(double size, double length, double step) {
  if (size <= 0) return 1;
  // Largest k with k * step * size <= length, computed directly and settled on exact products.
  long long k = static_cast<long long>(std::floor(length / (size * step)));
  while ((k + 1) * step * size <= length) ++k;
  while (k > 0 && k * step * size > length) --k;
  return k * step;
}

double scale_up_to_grid(double size, double length, double step) {
  if (size <= 0) return 1;
  long long k = static_cast<long long>(std::ceil(length / (size * step)));
  while (k > 0 && (k - 1) * step * size >= length) --k;
  while (k * step * size < length) ++k;
  return k * step;
}

double scale(const Image& img, int axis, double length) {
  return scale_down_to_grid(axis == 1 ? img.width() : img.height(), length, 0.01);
}

double scale_precise(const Image& img, int axis, double length) {
  return scale_down_to_grid(axis == 1 ? img.width() : img.height(), length, 0.0001);
}

double scale_sprite(const Image& img, int axis, double length) {
  return scale_up_to_grid(axis == 0 ? img.width() : img.height(), length, 0.0001);
}

// Family 0 holds the box labels of every box size, so its smallest size fits four characters into
// the smallest box (20 a row); its steps are even at the default of 8 a row, where the three
// label lengths get the size that fits them exactly. On a 540 x 960 screen the labels come out as
// (pixels; other screens scale the same):
//
//   boxes a row     1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20
//   box width     518 254 165 121  95  77  65  55  48  42  37  33  30  27  24  22  20  18  17  15
//   1-2 letters    72  72  72  72  36  36  36  36  25  25  25  17  17  17  13  13  13   7   7   7
//   3 letters      72  72  36  36  25  17  17  17  13  13   7   7   7   7   7   7   3   3   3   3
//   4-5 letters    72  36  36  25  17  17  13  13   7   7   7   7   7   3   3   3   3   3   3   3
//
// Boxes resized in the settings come out a little smaller and may take the next size down.
const FontSizes& font_sizes() {
  static const FontSizes sizes = {{
      {72, 36, 25, 17, 13, 7, 3},    // family 0: box labels, section headings, search text
      {64, 48, 38, 30, 24, 19, 15},  // family 1: titles, body text, buttons
      {44, 34, 27, 22, 18, 15, 12},  // family 2: progress text, lists
  }};
  return sizes;
}

Font font(int mode, double size, const std::string& sample, int family) {
  Renderer& r = app().r();
  for (int s = 0; s < 7; ++s) {
    Font f{family, s};
    double measured = mode == 0 ? r.text_height(f, "W") : r.text_width(f, sample);
    if (measured <= size) return f;
  }
  return Font{1, 6};
}

double font_pixels(Font f) {
  double ui = std::min(size_unit_w(100) / 540, size_unit_h(100) / 960);
  int family = std::clamp(f.family, 0, 2), size = std::clamp(f.size, 0, 6);
  return font_sizes()[family][size] * ui;
}

std::string date_string(int day, int month, int year) {
  static const char* months[] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
  return std::to_string(day) + " " + months[(month - 1) % 12] + " " + std::to_string(year);
}

std::string make_date_string(int kind) {
  if (kind != 0) return "";
  std::time_t now = app().sys().now();
  std::tm local{};
  localtime_r(&now, &local);
  return date_string(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

bool in_bounds(double px, double py, double x1, double y1, double x2, double y2) {
  return px > x1 && px < x2 && py > y1 && py < y2;
}

bool in_rectangle(double x1, double y1, double x2, double y2) {
  const Pointer& p = app().input.finger[0];
  return in_bounds(p.x, p.y, x1, y1, x2, y2);
}

void reset_draw_state() { app().draw_state = DrawState{}; }

void set_up_screen_metrics() {
  App& a = app();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  a.screen.w = a.r().screen_width();
  a.screen.h = a.r().screen_height();
  a.r().set_font_sizes(font_sizes());
  a.screen.banner_height = std::round(size_unit_h(7.6));
  a.screen.status_bar_h = std::round(status_bar_height());
  if (a.device() == DeviceKind::desktop && !a.world.exists<DesktopStatusBar>())
    a.world.create<DesktopStatusBar>();
}
