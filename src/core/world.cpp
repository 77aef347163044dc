#include "world.h"

#include <algorithm>
#include <cmath>

#include "layout_report.h"

void World::destroy(Component* c) {
  if (!c || !c->alive_) return;
  c->alive_ = false;
  std::erase_if(animations_, [c](const Animation& a) { return a.owner == c; });
  c->destroyed();
}

void World::destroy_all() {
  for (std::size_t i = 0; i < list_.size(); ++i) destroy(list_[i].get());
  sweep();
  animations_.clear();
}

void World::animate(Component* owner, double* field, double to, double frames, Ease ease,
                    int done_timer, int done_delay) {
  stop_animation(field);
  animations_.push_back(
      {owner, field, *field, to, std::max(frames, 1e-9), 0, ease, done_timer, done_delay});
}

void World::stop_animation(double* field) {
  std::erase_if(animations_, [field](const Animation& a) { return a.field == field; });
}

bool World::animating(const double* field) const {
  return std::any_of(animations_.begin(), animations_.end(),
                     [field](const Animation& a) { return a.field == field; });
}

void World::run_timers() {
  // Count every timer down first, so that a timer armed by another one's firing this frame
  // waits for its own frames.
  std::vector<std::pair<Component*, int>> due;
  for (auto& c : list_) {
    if (!c->alive_) continue;
    for (int n = 0; n < Component::timer_count; ++n)
      if (c->timers_[n] > 0 && --c->timers_[n] == 0) due.emplace_back(c.get(), n);
  }
  for (auto [c, n] : due) {
    if (!c->alive_ || c->timers_[n] != 0) continue;
    c->timers_[n] = -1;
    c->timer(n);
  }
}

void World::run_animations() {
  std::vector<Animation> finished;
  for (auto& a : animations_) {
    a.elapsed += 1;
    double t = std::min(1.0, a.elapsed / a.frames);
    // The last step sets the end value itself: from + (to - from) can miss it by a rounding.
    *a.field = t >= 1.0 ? a.to : a.from + (a.to - a.from) * ease_value(a.ease, t);
    if (t >= 1.0) finished.push_back(a);
  }
  std::erase_if(animations_, [](const Animation& a) { return a.elapsed >= a.frames; });
  for (auto& a : finished)
    if (a.done_timer >= 0 && a.owner->alive_)
      arm_animation_timer(a.owner, a.done_timer, a.done_delay);
}

void World::run_updates() {
  // Components created during this phase get their first update on the next frame.
  std::size_t n = list_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (list_[i]->alive_) list_[i]->update();
}

void World::run_draws() { draw_all_except(nullptr); }

namespace {

void draw_recorded(Component& c, LayoutReport* report) {
  if (!report) return c.draw();
  report->begin_owner(&c);
  if (c.modal_layer()) report->modal_layer();
  c.draw();
  if (auto* source = dynamic_cast<const LayoutSource*>(&c)) {
    report->clear_clip();
    source->report_layout(*report);
  }
  report->begin_owner(nullptr);
}

}  // namespace

void World::draw_all_except(const Component* skip) {
  std::vector<Component*> order;
  order.reserve(list_.size());
  for (auto& c : list_)
    if (c->alive_ && c->visible && c.get() != skip) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(),
                   [](Component* a, Component* b) { return a->depth > b->depth; });
  // From the front-most component that covers the screen on, back to front.
  std::size_t first = 0;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i]->covers_screen()) first = i;
  for (std::size_t i = first; i < order.size(); ++i)
    if (order[i]->alive_) draw_recorded(*order[i], skip ? nullptr : layout_);
}

bool World::screen_covered() const {
  return std::any_of(list_.begin(), list_.end(),
                     [](const auto& c) { return c->alive_ && c->visible && c->covers_screen(); });
}

void World::sweep() {
  auto it = std::stable_partition(list_.begin(), list_.end(),
                                  [](const std::unique_ptr<Component>& c) { return c->alive_; });
  // Keep the dead for one more frame boundary: a caller may still hold a pointer this frame.
  dead_.clear();
  for (auto i = it; i != list_.end(); ++i) dead_.push_back(std::move(*i));
  list_.erase(it, list_.end());
}

double ease_value(Ease e, double t) {
  switch (e) {
    case Ease::linear: return t;
    case Ease::cubic_out: return 1 - std::pow(1 - t, 3);
    case Ease::cubic_in_out: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::quad_out: return 1 - (1 - t) * (1 - t);
  }
  return t;
}

void arm_animation_timer(Component* c, int timer, int frames) {
  if (c && c->alive()) c->arm(timer, frames);
}
