/*
 * Draws the log from its newest line upwards, cutting one line at a time off the end of the text.
 */
#include "dm_display.h"

#include <string_view>

#include "../core/app.h"
#include "../core/metrics.h"

void dm_display::create() {
  font_ = font(1, app().screen_w, "This is what I should be able to read one sentence.", 1);
}

// Only the lines that reach the screen are drawn: the log may hold a megabyte.
void dm_display::draw() {
  App& a = app();
  Renderer& r = a.r();
  const std::string_view log = a.debugMessageList;
  const float right = a.screen_w - 20.0f;
  float bottom = a.screen_h - 20.0f;
  std::size_t end = log.size();
  while (bottom > 0 && end > 0) {
    // For "ab\ncd", `end` is 5 and the break is at 2, so "cd" is drawn first; `end` then becomes
    // 2, which leaves "ab".
    std::size_t start = log.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string line(log.substr(start, end - start));
    bottom -= r.text_height(font_, line);
    r.draw_text(line, right, bottom, font_, HAlign::right, VAlign::top, c_black, 1);
    if (start == 0) break;
    end = start - 1;
  }
}
