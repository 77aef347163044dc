#pragma once
// Where make_test_scans puts the features that the viewer's pixel tests look for. All positions
// are full-resolution pixels of a scan of `width` x `height`, around the scan's centre, so that
// the probes lie in the middle of the screen both fitted and zoomed in about the centre.
//
// Around the centre the scan has a clear patch (paper and scanner noise only), holding a row of
// thin vertical lines above the centre and one line of small text below it.

namespace test_scan {

constexpr int clear_half_width = 700;
constexpr int clear_half_height = 420;

// Vertical lines, `line_width` pixels wide, `line_count` of them `line_step` apart, the middle one
// through the centre column.
constexpr int line_width = 2;
constexpr int line_count = 9;
constexpr int line_step = 150;
constexpr int line_top = -400;     // relative to the centre row
constexpr int line_bottom = -100;  // exclusive
constexpr int line_ink = 30;       // grey level of the lines

inline int line_x(int width, int k) {
  return width / 2 - (line_count / 2) * line_step + k * line_step;
}

// Small text: one line of dark glyphs whose box starts `text_top` below the centre row.
constexpr const char* text = "Main St 42 Elm Rd";
constexpr int text_pixel_height = 14;
constexpr int text_top = 100;
constexpr int text_ink = 20;

// The paper's mean grey level in the clear patch (before noise).
constexpr int paper = 236;

}  // namespace test_scan
