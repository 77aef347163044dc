#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout_report.h"
#include "core/metrics.h"

namespace {

LayoutElement text(const std::string& t, LayoutRect r) {
  return {"", LayoutKind::text, t, r, std::nullopt};
}
LayoutElement button(const std::string& name, LayoutRect r, LayoutRect touch) {
  return {name, LayoutKind::button, "", r, touch};
}

// One frame's elements, at 2 pixels a point on a 400 x 300 screen, and the faults they make.
struct FaultCase {
  const char* name;
  std::vector<LayoutElement> elements;
  std::vector<std::string> starts;  // how each fault's line starts, in order
};

class LayoutFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LayoutFaults, AreFoundAndNamed) {
  LayoutReport r(400, 300, 2);
  r.begin_owner(this);
  for (const auto& e : GetParam().elements) r.add(e);
  auto faults = r.faults();
  ASSERT_EQ(faults.size(), GetParam().starts.size()) << (faults.empty() ? "" : faults[0]);
  for (std::size_t i = 0; i < faults.size(); ++i)
    EXPECT_EQ(faults[i].rfind(GetParam().starts[i], 0), 0u) << faults[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutFaults,
    ::testing::Values(
        FaultCase{"apart", {text("a", {0, 0, 50, 20}), text("b", {0, 20, 50, 20})}, {}},
        FaultCase{
            "a_pixel_of_antialiasing", {text("a", {0, 0, 50, 20}), text("b", {0, 19, 50, 20})}, {}},
        FaultCase{"texts_over_each_other",
                  {text("a", {0, 0, 50, 20}), text("b", {40, 10, 50, 20})},
                  {"texts overlap: text \"a\""}},
        FaultCase{"past_the_right_edge", {text("a", {380, 0, 50, 20})}, {"off the screen"}},
        FaultCase{"wholly_off_the_screen_is_not_visible", {text("a", {400, 0, 50, 20})}, {}},
        FaultCase{"touch_of_88_pixels_is_44_points",
                  {button("b", {0, 100, 20, 20}, {0, 100, 88, 88})},
                  {}},
        FaultCase{"touch_of_86_pixels_is_short",
                  {button("b", {0, 100, 20, 20}, {0, 100, 88, 86})},
                  {"touch area under 44 pt: b"}},
        FaultCase{"touch_areas_that_share_a_finger",
                  {button("a", {0, 0, 20, 20}, {0, 0, 100, 100}),
                   button("b", {120, 0, 20, 20}, {90, 0, 100, 100})},
                  {"touch areas overlap: a"}},
        FaultCase{"touch_beyond_the_screen_counts_only_its_part_on_it",
                  {button("corner", {390, 290, 10, 10}, {360, 260, 88, 88})},
                  {"touch area under 44 pt: corner"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LayoutReport, KeepsOnlyWhatShows) {
  LayoutReport r(400, 300, 2);
  int back = 0, front = 0;
  r.begin_owner(&back);
  r.add(text("under", {10, 10, 50, 20}));
  r.add(text("half", {10, 100, 50, 40}));
  r.add(button("pressable", {200, 200, 20, 20}, {180, 180, 88, 88}));
  r.begin_owner(&front);
  // An opaque sheet over the lower part hides what is wholly under it, cuts what it covers
  // across a side, and a modal layer takes every touch from what lies below it.
  r.cover({0, 120, 400, 180});
  r.modal_layer();
  r.set_clip({0, 0, 400, 50});
  r.add(button("scrolled", {300, 40, 20, 20}, {280, 20, 88, 88}));
  r.clear_clip();
  ASSERT_EQ(r.elements().size(), 3u);
  EXPECT_EQ(r.elements()[0].text, "under");
  EXPECT_EQ(r.elements()[1].rect.h, 20);  // "half": 100 to 120 shows
  EXPECT_EQ(r.find("pressable"), nullptr);
  const LayoutElement* s = r.find("scrolled");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rect.h, 10);  // the part inside the list's window
  EXPECT_EQ(r.elements()[1].touch, std::nullopt);
  // A control cut by a list's window is not judged by the part of its touch area that shows.
  EXPECT_TRUE(r.faults().empty()) << r.faults()[0];
}

// A page drawn over the lower part of a control (the log's) leaves it the touch area that shows,
// which is not judged by its size; a control it does not touch still is.
TEST(LayoutReport, APartlyCoveredControlKeepsTheTouchThatShows) {
  LayoutReport r(400, 300, 2);
  int library = 0, page = 0;
  r.begin_owner(&library);
  r.add(button("box", {10, 100, 100, 100}, {0, 90, 120, 120}));
  r.add(button("small", {300, 10, 20, 20}, {300, 10, 20, 20}));
  r.begin_owner(&page);
  r.cover({0, 110, 400, 190});
  const LayoutElement* b = r.find("box");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->touch.has_value());
  EXPECT_EQ(b->touch->h, 20);
  auto faults = r.faults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind("touch area under 44 pt: small", 0), 0u) << faults[0];
}

TEST(LayoutReport, AComponentsOwnBackingHidesOnlyWhatOthersDrew) {
  LayoutReport r(400, 300, 1);
  int library = 0, dialog = 0;
  r.begin_owner(&library);
  r.add(text("behind", {100, 100, 50, 20}));
  r.begin_owner(&dialog);
  r.add(text("title", {100, 120, 50, 20}));
  r.cover({50, 50, 300, 200}, false);
  ASSERT_EQ(r.elements().size(), 1u);
  EXPECT_EQ(r.elements()[0].text, "title");
}

TEST(LayoutReport, ATextReachingPastALayerMeetsNothingOnIt) {
  LayoutReport r(400, 300, 1);
  int screen = 0, dialog = 0;
  r.begin_owner(&screen);
  r.add(text("heading wider than the dialog", {0, 100, 400, 40}));
  r.begin_owner(&dialog);
  r.add(text("dialog title", {120, 110, 160, 30}));
  r.cover({100, 80, 200, 150}, false);
  // The heading shows on both sides of the dialog, but not where the dialog's title is.
  EXPECT_EQ(r.elements().size(), 2u);
  EXPECT_TRUE(r.faults().empty()) << r.faults()[0];
  // Without the dialog's backing the two texts would meet.
  LayoutReport bare(400, 300, 1);
  bare.add(text("heading wider than the dialog", {0, 100, 400, 40}));
  bare.add(text("dialog title", {120, 110, 160, 30}));
  EXPECT_EQ(bare.faults().size(), 1u);
}

TEST(LayoutReport, TheKeyboardCutsNoText) {
  LayoutReport r(400, 300, 1);
  int screen = 0, list = 0, keyboard = 0;
  r.begin_owner(&screen);
  r.add(text("status", {100, 190, 200, 20}));
  r.begin_owner(&list);
  r.set_clip({0, 0, 400, 200});  // a list whose window ends at the keyboard
  r.add(text("row", {0, 190, 100, 20}));
  r.clear_clip();
  r.begin_owner(&keyboard);
  r.cover({0, 200, 400, 100});
  r.add(text("q", {10, 210, 20, 20}));
  r.add({"keyboard", LayoutKind::panel, "", {0, 200, 400, 100}, std::nullopt});
  auto faults = r.faults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].rfind("cut by the keyboard: text \"status\"", 0), 0u) << faults[0];
}

TEST(LayoutReport, WritesItsJson) {
  LayoutReport r(960, 540, 1.5);
  r.add(button("download", {10, 20.25, 30, 40}, {0, 0, 72, 72}));
  r.add(text("Say \"hi\"", {1, 2, 3, 4}));
  EXPECT_EQ(r.json(),
            "{\"screen\": [960, 540], \"density\": 1.5, \"elements\": [\n"
            "  {\"name\": \"download\", \"kind\": \"button\", \"text\": \"\", \"rect\": [10, 20.2, "
            "30, 40], \"touch\": [0, 0, 72, 72]},\n"
            "  {\"name\": \"\", \"kind\": \"text\", \"text\": \"Say \\\"hi\\\"\", \"rect\": [1, 2, "
            "3, 4], \"touch\": null}\n"
            "]}\n");
}

struct DensityCase {
  DeviceKind device;
  int w, h;
  double density;
};

TEST(LayoutReport, EachDeviceHasADensityForItsSize) {
  const DensityCase cases[] = {
      {DeviceKind::android, 1080, 1920, 3}, {DeviceKind::android, 540, 960, 1.5},
      {DeviceKind::android, 960, 540, 1.5}, {DeviceKind::android, 1920, 1200, 2},
      {DeviceKind::desktop, 540, 960, 1.5}, {DeviceKind::ios, 1242, 2208, 3},
      {DeviceKind::ios, 750, 1334, 2},      {DeviceKind::ios, 2048, 1536, 2},
      {DeviceKind::ios, 768, 1024, 1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(default_density(c.device, c.w, c.h), c.density) << c.w << " x " << c.h;
}

}  // namespace
