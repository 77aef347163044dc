#pragma once
#include <string>

#include "../platform/renderer.h"
#include "../platform/services.h"

// Screen units, the status bar, the image scale operations, the font picker, the date text, the
// touch-in-rectangle test and the drawing-state reset.

// Percentages of the screen's width and height: for places on the screen.
double layout_unit_w(double p);
double layout_unit_h(double p);
// Percentages of the screen turned upright (its short side, its long side): for sizes. On a
// portrait screen they are layout_unit_w and layout_unit_h; a landscape screen gets the sizes of
// its portrait layout.
double size_unit_w(double p);
double size_unit_h(double p);
// Whether the screen is wider than it is tall.
bool landscape();
double status_bar_height();

// Screen pixels in one point (iOS) or density-independent pixel (Android, the desktop) of a
// device of this kind and screen size. Phones (the long side more than 1.65 times the short)
// are 360 points across on Android and the desktop; iOS phones 3 pixels a point from 1080 pixels
// across, 2 from 640. Tablets take a whole density of about 700 pixels a step of the short side
// (768: 1, 1200 and 1536: 2), at least 1.
double default_density(DeviceKind device, int width, int height);
// Points (or dp) in screen pixels, by the running app's density.
double pt(double points);
// The least width and height of a touch area, in pixels: 44 points on iOS, 48 dp elsewhere.
double min_touch();

// Axis 1 fits the width, 0 the height. Rounded down to 0.01 (`scale`) or 0.0001
// (`scale_precise`): the image never overshoots the length.
double scale(const Image& img, int axis, double length);
double scale_precise(const Image& img, int axis, double length);
// Axis 0 fits the width, any other the height. Rounded up to 0.0001: the image reaches the length.
double scale_sprite(const Image& img, int axis, double length);
// The same on a bare size.
double scale_down_to_grid(double size, double length, double step);
double scale_up_to_grid(double size, double length, double step);

// The seven sizes of each font family, in pixels on a 540 x 960 screen.
const FontSizes& font_sizes();

// Mode 0: the largest size whose "W" is at most `size` high; mode 1: the largest size in which
// `sample` is at most `size` wide. Family 1's smallest size when none fits.
Font font(int mode, double size, const std::string& sample, int family);
// The pixel size a font is opened at on this screen: its size on 540 x 960 scaled as the
// screen turned upright allows (the lesser of its short side over 540 and its long side over 960).
double font_pixels(Font f);

// Kind 0: today's date as "22 December 2026"; "" for any other kind.
std::string make_date_string(int kind);
std::string date_string(int day, int month, int year);

// True when the first touch point lies strictly inside the rectangle.
bool in_rectangle(double x1, double y1, double x2, double y2);
bool in_bounds(double px, double py, double x1, double y1, double x2, double y2);

void reset_draw_state();

// Display set-up at start: screen units, font sizes, status bar strip on the desktop.
void set_up_screen_metrics();
