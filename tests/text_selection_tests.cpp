#include <gtest/gtest.h>

#include "harness.h"
#include "text/input_box.h"

// The selection of a text control is the caret colour at 0.6 opacity over what lies behind the
// control: on white, (21, 126, 251) at 0.6 is (115, 178, 253).

namespace {

TEST(TextSelection, IsTheCaretColourAtSixTenthsOverWhite) {
  AppHarness h;
  h.frames(3);
  // Between the demo boxes and the info text the library is white.
  auto* box = h.app().world.create<InputBox>(20, 510, 400, 50, "");
  box->fill_alpha = 0;
  h.frames(1);
  box->text = "x            y";
  box->active = 1;
  box->selection_anchor = 1;
  box->caret = 13;
  h.frames(1);
  ASSERT_TRUE(box->has_selection());
  int x = static_cast<int>((box->position_x(1) + box->position_x(13)) / 2);
  int y = static_cast<int>(box->y + box->height / 2);
  Rgba p = h.pixel(x, y);
  EXPECT_NEAR(p.r, 115, 2);
  EXPECT_NEAR(p.g, 178, 2);
  EXPECT_NEAR(p.b, 253, 2);
  // Outside the selection the control leaves the white alone.
  Rgba outside = h.pixel(static_cast<int>(box->position_x(14) + 20), y);
  EXPECT_EQ(outside.r, 255);
  EXPECT_EQ(outside.g, 255);
  EXPECT_EQ(outside.b, 255);
}

}  // namespace
