/*
 * Drives the prompt through the app harness with typed text and taps, a fresh app for each case,
 * and checks the answer, the gate and the prompt's removal.
 */
#include <gtest/gtest.h>

#include "core/integer_prompt.h"
#include "core/metrics.h"
#include "harness.h"

// Ok answers the number shown; Cancel answers nothing (the answer stays -100).
TEST(IntegerPrompt, DigitsButtonsOkAndCancel) {
  struct Case {
    // The default is 5: typing 9 gives 59 and three presses of "+" give 62, which Cancel then
    // drops.
    const char* typed;
    int presses_plus;
    bool ok;
    int expected;
  } cases[] = {{"", 0, true, 5}, {"2", 0, true, 52}, {"", 2, true, 7}, {"9", 3, false, -100}};
  for (auto c : cases) {
    AppHarness h;
    h.frames(2);
    int answer = -100;
    ask_integer("Pick", 5, [&](int v) { answer = v; });
    EXPECT_EQ(h.app().input_gate.free, 0);
    h.type(c.typed);
    // 72 lies inside "+", which spans 64 to 80 across.
    for (int i = 0; i < c.presses_plus; ++i)
      h.tap(static_cast<float>(layout_unit_w(72)), static_cast<float>(layout_unit_h(52)));
    if (c.ok)
      h.tap(static_cast<float>(layout_unit_w(70)), static_cast<float>(layout_unit_h(58)));
    else
      h.tap(static_cast<float>(layout_unit_w(30)), static_cast<float>(layout_unit_h(58)));
    EXPECT_EQ(answer, c.expected) << c.typed << " " << c.presses_plus;
    EXPECT_EQ(h.app().input_gate.free, 1);
    EXPECT_FALSE(h.app().world.exists<IntegerPrompt>());
  }
}
