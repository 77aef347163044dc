#include "log_viewer.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "../core/app.h"
#include "../core/integer_prompt.h"
#include "../core/metrics.h"

void LogViewer::create() {
  font_ = font(1, size_unit_w(100), "This is what I should be able to read one sentence.", 1);
}

bool LogViewer::takes_touch_at(double px, double py) const {
  (void)px;
  // The Save/Load prompt stands over the page.
  return py >= page_top_ && !app().world.exists<IntegerPrompt>();
}

// Only the lines that reach the screen are drawn: the log may hold a megabyte.
void LogViewer::draw() {
  App& a = app();
  Renderer& r = a.r();
  const std::string_view log = a.log.text;
  const float right = a.screen.w - 20.0f, wrap = a.screen.w - 40.0f;
  // The lines that show, newest first, and where the oldest of them starts.
  std::vector<std::pair<std::string, float>> shown;
  float bottom = a.screen.h - 20.0f;
  std::size_t end = log.size();
  while (bottom > 0 && end > 0) {
    std::size_t start = log.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string line(log.substr(start, end - start));
    bottom -= r.text_height(font_, line, wrap);
    shown.emplace_back(std::move(line), bottom);
    if (start == 0) break;
    end = start - 1;
  }
  // A white page behind the lines keeps them apart from the screen under them.
  page_top_ = std::max(0.0f, bottom);
  r.fill_rect(0, std::max(0.0f, bottom), static_cast<float>(a.screen.w),
              static_cast<float>(a.screen.h), c_white, 1);
  for (const auto& [line, top] : shown)
    r.draw_text(line, right, top, font_, HAlign::right, VAlign::top, c_black, 1, wrap);
}
