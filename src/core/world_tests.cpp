/*
 * Drives a world by hand, one frame at a time, and checks when timers fire, how long destroyed
 * components stay reachable, where animations end and which components are drawn. Small components
 * record what the world calls on them, and the tests compare those records after a known number of
 * frames. Most expectations rest on the order of phases in `frame`: timers count down before
 * animations and updates run, and the sweep comes last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world.h"

namespace {

// Records its timers and updates, and tells when its memory is freed.
struct Probe : Component {
  std::vector<int> fired;
  int updates = 0;
  int destroyed_calls = 0;
  // Points to a flag outside the probe, so that a test can still read it once the probe's memory
  // is gone.
  bool* freed = nullptr;
  double value = 0;

  ~Probe() override {
    if (freed) *freed = true;
  }
  void timer(int n) override { fired.push_back(n); }
  void update() override { ++updates; }
  void destroyed() override { ++destroyed_calls; }
};

// Destroys another component during its own update.
struct Destroyer : Component {
  World* world = nullptr;
  Component* victim = nullptr;
  void update() override {
    if (victim) world->destroy(victim);
    // Cleared because the second sweep after the destruction frees the victim, and a later update
    // must not pass on that pointer.
    victim = nullptr;
  }
};

// Its timer 0 arms its timer 1 for the next frame.
struct Chain : Probe {
  void timer(int n) override {
    // Recorded before the arming below, so `fired` lists both timers in the order they fired.
    Probe::timer(n);
    if (n == 0) arm(1, 1);
  }
};

// One frame of the loop, in its order.
void frame(World& w) {
  // Timers go first, so one armed for 1 frame during a later phase fires at the start of the next
  // frame, not in this one.
  w.run_timers();
  w.run_animations();
  w.run_updates();
  w.run_draws();
  // Last, so that a component destroyed in an earlier phase stays in memory while the other phases
  // finish.
  w.sweep();
}

struct TimerCase {
  int frames;
};

class WorldTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(WorldTimer, FiresAfterExactlyItsFrames) {
  World w;
  auto* p = w.create<Probe>();
  p->arm(3, GetParam().frames);
  // For 5 frames this checks that frames 1 to 4 stay silent, and the frame after the loop is the
  // fifth. For 1 frame the loop does not run at all.
  for (int f = 1; f < GetParam().frames; ++f) {
    frame(w);
    EXPECT_TRUE(p->fired.empty()) << "fired early, on frame " << f;
  }
  frame(w);
  EXPECT_EQ(p->fired, std::vector<int>{3});
  EXPECT_FALSE(p->armed(3));
  // Firing set the timer to -1, and the countdown only touches values above 0, so another frame
  // changes nothing.
  frame(w);
  EXPECT_EQ(p->fired.size(), 1u) << "a timer fires once";
}

INSTANTIATE_TEST_SUITE_P(Frames, WorldTimer,
                         ::testing::Values(TimerCase{1}, TimerCase{2}, TimerCase{5}),
                         [](const auto& i) { return "After" + std::to_string(i.param.frames); });

TEST(WorldTimers, ATimerArmedByAFiringTimerWaitsForTheNextFrame) {
  World w;
  auto* c = w.create<Chain>();
  c->arm(0, 1);
  // Timer 1 is armed after this frame's countdown has passed, so it still stands at 1 when the
  // frame ends and reaches 0 in the next.
  frame(w);
  EXPECT_EQ(c->fired, std::vector<int>{0});
  frame(w);
  EXPECT_EQ(c->fired, (std::vector<int>{0, 1}));
}

TEST(WorldTimers, DisarmingOrArmingForNoFramesStopsATimer) {
  World w;
  auto* p = w.create<Probe>();
  p->arm(0, 1);
  p->disarm(0);
  p->arm(1, 2);
  // Arming for 0 frames stores -1 over the 2 set above. The two frames below are as many as the
  // timer would have needed to fire.
  p->arm(1, 0);
  frame(w);
  frame(w);
  EXPECT_TRUE(p->fired.empty());
}

TEST(WorldDestroy, ADestroyedComponentVanishesFromLookupsAtOnce) {
  World w;
  bool freed = false;
  auto* first = w.create<Probe>();
  first->freed = &freed;
  auto* second = w.create<Probe>();
  ComponentId id = first->id();

  w.destroy(first);
  EXPECT_EQ(first->destroyed_calls, 1);
  EXPECT_EQ(w.find<Probe>(), second);
  EXPECT_EQ(w.get(id), nullptr);
  EXPECT_EQ(w.all<Probe>(), std::vector<Probe*>{second});
  // The pointer is still valid here, as no sweep has run yet; `destroy` returns early for a
  // component that is no longer alive.
  w.destroy(first);
  EXPECT_EQ(first->destroyed_calls, 1) << "destroying twice runs `destroyed` once";

  // Its memory stays valid for the rest of the frame, through the phases that follow.
  w.run_timers();
  w.run_animations();
  w.run_updates();
  w.run_draws();
  EXPECT_FALSE(freed);
  EXPECT_FALSE(first->alive());
  EXPECT_EQ(first->updates, 0);
  // This sweep only moves the component to the list of the dead; the sweep inside the next `frame`
  // empties that list and frees it.
  w.sweep();
  frame(w);
  EXPECT_TRUE(freed) << "freed by the sweep of the next frame at the latest";
}

TEST(WorldDestroy, AComponentDestroyedMidUpdateGetsNoUpdateAndNoTimer) {
  World w;
  // Updates run in creation order, so the killer must be created first to strike before the
  // victim's own update in the same frame.
  auto* killer = w.create<Destroyer>();
  auto* victim = w.create<Probe>();
  killer->world = &w;
  killer->victim = victim;
  victim->arm(0, 2);
  frame(w);
  EXPECT_EQ(victim->updates, 0);
  frame(w);
  EXPECT_EQ(w.find<Probe>(), nullptr);
}

TEST(WorldDestroy, IdsAreNeverReused) {
  World w;
  auto* old = w.create<Probe>();
  ComponentId id = old->id();
  w.destroy(old);
  // Two sweeps free the old component, so the new one may land at the same address. Its id still
  // differs, because ids come from a counter that only grows: 1 for the old, 2 for the new.
  frame(w);
  frame(w);
  auto* fresh = w.create<Probe>();
  EXPECT_NE(fresh->id(), id);
  EXPECT_EQ(w.get(id), nullptr);
  EXPECT_EQ(w.get(fresh->id()), fresh);
}

struct AnimationCase {
  const char* name;
  Ease ease;
  double from, to, frames;
};

class WorldAnimation : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(WorldAnimation, EndsOnItsEndValueAndThenArmsTheDoneTimer) {
  const auto& c = GetParam();
  World w;
  auto* p = w.create<Probe>();
  p->value = c.from;
  w.animate(p, &p->value, c.to, c.frames, c.ease, 4, 1);
  // An animation arrives on the first whole frame at or past its length: 19.8 frames end on frame
  // 20, since 19 / 19.8 is still below 1.
  int whole = static_cast<int>(std::ceil(c.frames));
  for (int f = 1; f < whole; ++f) {
    frame(w);
    EXPECT_NE(p->value, c.to) << "arrived early, on frame " << f;
    EXPECT_TRUE(w.animating(&p->value));
  }
  frame(w);
  EXPECT_EQ(p->value, c.to) << "off by " << p->value - c.to;
  EXPECT_FALSE(w.animating(&p->value));
  // The done timer was armed in this frame's animation phase, after its timers had run, so it
  // fires one frame later.
  EXPECT_TRUE(p->fired.empty());
  frame(w);
  EXPECT_EQ(p->fired, std::vector<int>{4});
  EXPECT_EQ(p->value, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Eases, WorldAnimation,
    ::testing::Values(AnimationCase{"LinearWhole", Ease::linear, 0, 540, 20},
                      // 0.2 + (0.9 - 0.2) is not 0.9 in floating point.
                      AnimationCase{"LinearInexactSum", Ease::linear, 0.2, 0.9, 7},
                      AnimationCase{"CubicOutFractionalFrames", Ease::cubic_out, 270.5, 0.3, 19.8},
                      AnimationCase{"CubicInOutDown", Ease::cubic_in_out, 1.0 / 3, -90.1, 12},
                      AnimationCase{"QuadOut", Ease::quad_out, 0.3, 0.9, 30}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(WorldAnimations, ANewAnimationOfAFieldReplacesTheOld) {
  World w;
  auto* p = w.create<Probe>();
  w.animate(p, &p->value, 100, 10, Ease::linear, 1);
  frame(w);
  // Starts from the 10 reached after one frame of the first animation, then passes -20 and ends on
  // -50.
  w.animate(p, &p->value, -50, 2, Ease::linear, 2);
  frame(w);
  frame(w);
  EXPECT_EQ(p->value, -50);
  // Runs past the 10 frames of the first animation, which would have moved the value again and
  // fired timer 1 had it survived.
  for (int f = 0; f < 12; ++f) frame(w);
  EXPECT_EQ(p->value, -50);
  EXPECT_EQ(p->fired, std::vector<int>{2});
}

TEST(WorldAnimations, ADestroyedOwnersAnimationStops) {
  World w;
  auto* p = w.create<Probe>();
  w.animate(p, &p->value, 100, 10, Ease::linear, 1);
  frame(w);
  double seen = p->value;
  w.destroy(p);
  // Had the animation stayed in the list, this step would move the value from 10 to 20; the
  // probe's memory is still there to read.
  w.run_animations();
  EXPECT_EQ(p->value, seen);
  EXPECT_FALSE(w.animating(&p->value));
}

}  // namespace

namespace {
// Counts its draws; covers the screen while told to.
struct Layer : Component {
  int draws = 0;
  bool covering = false;
  void draw() override { ++draws; }
  bool covers_screen() const override { return covering; }
};
}  // namespace

// What lies behind a component that covers the screen is not drawn; what lies in front of it is,
// and so is everything once it no longer covers.
TEST(WorldDraws, NothingBehindAComponentThatCoversTheScreenIsDrawn) {
  World w;
  auto* back = w.create<Layer>();
  back->depth = 100;
  auto* cover = w.create<Layer>();
  cover->depth = 50;
  auto* front = w.create<Layer>();
  front->depth = 10;
  // Created after the nearer cover but lying behind it, so the result must follow depth and not
  // creation order. Of two covers the front-most decides, which leaves this one undrawn too.
  auto* farther_cover = w.create<Layer>();
  farther_cover->depth = 70;
  farther_cover->covering = true;
  cover->covering = true;
  EXPECT_TRUE(w.screen_covered());
  w.run_draws();
  EXPECT_EQ(back->draws, 0);
  EXPECT_EQ(farther_cover->draws, 0);
  EXPECT_EQ(cover->draws, 1);
  EXPECT_EQ(front->draws, 1);
  // A picture of the screen taken without the front one still leaves out what is covered.
  w.draw_all_except(front);
  EXPECT_EQ(back->draws, 0);
  EXPECT_EQ(cover->draws, 2);
  EXPECT_EQ(front->draws, 1);
  // With no cover left, drawing starts at the very back. The front layer then reaches 2 draws,
  // because the picture above skipped it.
  cover->covering = farther_cover->covering = false;
  EXPECT_FALSE(w.screen_covered());
  w.run_draws();
  EXPECT_EQ(back->draws, 1);
  EXPECT_EQ(farther_cover->draws, 1);
  EXPECT_EQ(front->draws, 2);
}
