#pragma once
#include <deque>
#include <vector>

#include "../platform/renderer.h"
#include "drawing_layer.h"

// The undo history of one painting session: the layer as it was before the first step, and the
// steps since (strokes, erasing strokes and clears), each able to be put into a layer again.
// Undoing draws the layer afresh from that first state and the steps still done; a step undone
// can be redone until a new step is taken. Once more than `limit` steps are done, the oldest is
// folded into the first state for good.
class PaintHistory {
 public:
  static constexpr int limit = 50;

  struct Step {
    bool clear = false;
    Blend blend = Blend::normal;
    float width = 1;
    std::vector<BrushSegment> segments;
    // The layer's `empty_surface` once the step is done.
    int empty_after = 0;
  };

  // Keeps a copy of the layer as the state before the first step, once per session.
  void keep_start(const Surface& layer, int empty_surface);
  bool has_start() const { return start_ != nullptr; }

  // A stroke under way: its segments are already in the layer; `end_stroke` makes it a step.
  void add_segment(const BrushSegment& s, float width, Blend blend);
  bool stroke_under_way() const { return !stroke_.segments.empty(); }
  void end_stroke(int empty_after);
  // Forgets the stroke under way; the layer is drawn again without it. Returns the
  // `empty_surface` of the state it is back at.
  int drop_stroke(Surface& layer);
  void add_clear();

  bool can_undo() const { return !done_.empty(); }
  bool can_redo() const { return !undone_.empty(); }
  // Each draws the layer again and returns the `empty_surface` of the state it arrives at.
  int undo(Surface& layer);
  int redo(Surface& layer);

  // Ends the session: nothing to undo or redo, and the first state is let go.
  void reset();
  std::size_t done_count() const { return done_.size(); }

 private:
  void redraw(Surface& layer) const;
  int empty_now() const { return done_.empty() ? start_empty_ : done_.back().empty_after; }
  void push(Step s);

  SurfaceRef start_;
  int start_empty_ = 0;
  Step stroke_;
  std::deque<Step> done_;
  std::vector<Step> undone_;
};

// Puts one step into a layer.
void apply_step(Surface& layer, const PaintHistory::Step& s);
