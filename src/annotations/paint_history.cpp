/*
 * Records painting steps and rebuilds a layer by replaying them over a copy of its first state. A
 * stroke gathers in `stroke_` until `end_stroke` passes it to `push`; undo and redo move steps
 * between `done_` and `undone_`. The drawing functions set the render target themselves and set it
 * back to null when done.
 */
#include "paint_history.h"

#include "../core/app.h"

namespace {

// Draws a step into the current target.
void draw_step(Renderer& r, const PaintHistory::Step& s) {
  // Alpha 0 makes the layer transparent, not black; a clear has no segments to draw.
  if (s.clear) {
    r.clear(c_black, 0);
    return;
  }
  for (const BrushSegment& g : s.segments)
    r.round_line(g.x1, g.y1, g.x2, g.y2, s.width, g.colour, 1, s.blend);
}

}  // namespace

void apply_step(Surface& layer, const PaintHistory::Step& s) {
  Renderer& r = app().r();
  r.set_target(&layer);
  draw_step(r, s);
  r.set_target(nullptr);
}

void PaintHistory::keep_start(const Surface& layer, int empty_surface) {
  // The steps in `done_` are replayed over this copy, so a later one would already contain them.
  if (start_ && start_->valid()) return;
  Renderer& r = app().r();
  start_ = r.create_surface(layer.width(), layer.height());
  if (!start_) return;
  r.set_target(start_.get());
  r.clear(c_black, 0);
  r.draw_surface(layer, 0, 0, 1);
  r.set_target(nullptr);
  start_empty_ = empty_surface;
}

void PaintHistory::add_segment(const BrushSegment& s, float width, Blend blend) {
  // A step has one width and one blend, so the first segment decides both for the whole stroke.
  if (stroke_.segments.empty()) {
    stroke_.width = width;
    stroke_.blend = blend;
  }
  stroke_.segments.push_back(s);
}

void PaintHistory::end_stroke(int empty_after) {
  if (stroke_.segments.empty()) return;
  Step s = std::move(stroke_);
  stroke_ = Step{};
  s.empty_after = empty_after;
  push(std::move(s));
}

int PaintHistory::drop_stroke(Surface& layer) {
  if (stroke_.segments.empty()) return empty_now();
  stroke_ = Step{};
  redraw(layer);
  return empty_now();
}

void PaintHistory::add_clear() {
  Step s;
  s.clear = true;
  s.empty_after = 1;
  push(std::move(s));
}

void PaintHistory::push(Step s) {
  done_.push_back(std::move(s));
  undone_.clear();
  if (static_cast<int>(done_.size()) <= limit) return;
  // At the 51st step the oldest is painted into the first state, and its `empty_after` goes with
  // it so that `empty_now` stays right once the other 50 are undone.
  if (start_) apply_step(*start_, done_.front());
  start_empty_ = done_.front().empty_after;
  done_.pop_front();
}

int PaintHistory::undo(Surface& layer) {
  if (done_.empty()) return empty_now();
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  redraw(layer);
  return empty_now();
}

int PaintHistory::redo(Surface& layer) {
  if (undone_.empty()) return empty_now();
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  // The layer already shows the earlier steps, so this one is simply drawn on top.
  apply_step(layer, done_.back());
  return empty_now();
}

void PaintHistory::redraw(Surface& layer) const {
  Renderer& r = app().r();
  r.set_target(&layer);
  r.clear(c_black, 0);
  if (start_) r.draw_surface(*start_, 0, 0, 1);
  // Oldest first, because clears and erasing strokes act on what was painted before them.
  for (const Step& s : done_) draw_step(r, s);
  r.set_target(nullptr);
}

void PaintHistory::reset() {
  start_.reset();
  start_empty_ = 0;
  stroke_ = Step{};
  done_.clear();
  undone_.clear();
}
