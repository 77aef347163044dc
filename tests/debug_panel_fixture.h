#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integer_prompt.h"
#include "core/metrics.h"
#include "diagnostics/debug_panel.h"
#include "harness.h"

// The app on its demo catalogue with the debug panel as start-up made it, and a finger that
// presses the top strip, the panel's items and its integer prompt.
class DebugPanelTest : public ::testing::Test {
 protected:
  explicit DebugPanelTest(HarnessOptions o = {}) : h(o) {}
  void SetUp() override { h.frames(3); }

  AppHarness h;
  App& a() { return h.app(); }
  DebugPanel* panel() { return a().world.find<DebugPanel>(); }

  // Quick presses in the top strip, one every two frames.
  void press_top(int times) {
    for (int i = 0; i < times; ++i) h.tap(a().screen.w / 2.0f, 30);
  }
  void open_panel() {
    press_top(DebugPanel::presses_to_open);
    ASSERT_EQ(panel()->state, 1);
  }
  void press_item(DebugPanel::Item item) {
    for (const auto& m : DebugPanel::menu)
      if (m.item == item) h.tap(a().screen.w / 2.0f, static_cast<float>(layout_unit_h(m.drawn_at)));
  }
  IntegerPrompt* prompt() { return a().world.find<IntegerPrompt>(); }
  // Answers the prompt with a number: "+" pressed that many times from its default 0, then "Ok".
  void answer_prompt(int times_plus) {
    ASSERT_NE(prompt(), nullptr);
    for (int i = 0; i < times_plus; ++i)
      h.tap(static_cast<float>(layout_unit_w(72)), static_cast<float>(layout_unit_h(52)));
    h.tap(static_cast<float>(layout_unit_w(70)), static_cast<float>(layout_unit_h(58.5)));
  }

  // The message boxes shown since the test began, each "title\ntext".
  std::vector<std::string> messages() { return a().sys().shown_messages(); }
  std::string last_message() {
    auto m = messages();
    return m.empty() ? std::string() : m.back();
  }
  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }

  // Near-black pixels in a rectangle.
  int black_ink(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        Rgba p = h.pixel(x, y);
        if (p.r < 50 && p.g < 50 && p.b < 50) ++n;
      }
    return n;
  }
};
