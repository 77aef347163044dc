#pragma once
#include <optional>
#include <string>
#include <vector>

// A rectangle in screen pixels: top left corner and size.
struct LayoutRect {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
  // The part inside `clip` (empty when there is none).
  LayoutRect within(const LayoutRect& clip) const;
  bool contains(const LayoutRect& o) const;
  // Whether a point lies inside, its edges left out, as a touch is judged.
  bool contains(double px, double py) const {
    return px > x && px < right() && py > y && py < bottom();
  }
  // A rectangle of the corners (x1, y1) and (x2, y2), in either order.
  static LayoutRect corners(double x1, double y1, double x2, double y2);
  // A rectangle of size (w, h) about a centre point.
  static LayoutRect around(double cx, double cy, double w, double h);
  // This rectangle grown about its centre to at least (w, h).
  LayoutRect grown_to(double w, double h) const;
};

enum class LayoutKind { text, button, icon, box, field, panel, image };

// One element of a drawn frame as the user sees it: what it is, where it is drawn and where a
// finger may touch it (no touch area: it does not react).
struct LayoutElement {
  std::string name;
  LayoutKind kind = LayoutKind::text;
  std::string text;
  LayoutRect rect;
  std::optional<LayoutRect> touch;
  // Cut by the window of a scrolled list: its touch area is not judged.
  bool cut = false;
  // Its touch area lies partly under an opaque area drawn over it: the part that shows is not
  // judged by its size either.
  bool covered = false;
  // The order in which it was drawn.
  long order = 0;
  // Where it was drawn, before anything was drawn over it.
  LayoutRect drawn;
};

// The visible elements of one frame, gathered while it is drawn: each component reports its
// own (texts as they are drawn, and what it says of itself through `LayoutSource`). Only what is
// visible is kept: the part inside the clip of a scrolled list, and nothing under an opaque area
// drawn later by another component.
class LayoutReport {
 public:
  LayoutReport(int screen_w, int screen_h, double density);

  int screen_w() const { return screen_w_; }
  int screen_h() const { return screen_h_; }
  // Screen pixels in one point (iOS) or density-independent pixel (Android).
  double density() const { return density_; }

  // The component whose elements come next.
  void begin_owner(const void* owner);
  void add(LayoutElement e);
  void text(const std::string& text, const LayoutRect& rect);
  // An opaque area drawn now: earlier elements wholly under it are hidden, and those it covers
  // across a whole side keep the part that shows. A component that tells of its own opaque
  // area after drawing it hides only what other components drew (`own_too` false).
  void cover(const LayoutRect& r, bool own_too = true);
  // A layer that takes every touch is drawn now: nothing drawn before it reacts to a finger.
  void modal_layer();
  // Drawing is clipped to a rectangle until `clear_clip`.
  void set_clip(const LayoutRect& r) { clip_ = r; }
  void clear_clip() { clip_.reset(); }

  const std::vector<LayoutElement>& elements() const { return elements_; }
  const LayoutElement* find(const std::string& name) const;
  std::string json() const;

  // What breaks the layout's rules: two texts that overlap, two touch areas that overlap (a
  // finger there would press both), a visible element that reaches off the screen, a text that
  // the on-screen keyboard (the element named "keyboard") cuts, a touch area under
  // `min_touch_pt` points either way. One line each.
  std::vector<std::string> faults(double min_touch_pt = 44) const;

 private:
  int screen_w_, screen_h_;
  double density_;
  const void* owner_ = nullptr;
  std::optional<LayoutRect> clip_;
  std::vector<LayoutElement> elements_;
  std::vector<const void*> owners_;
  // The opaque areas drawn, each with the order of the next element: an element drawn before an
  // area lies under it where the two meet.
  struct Cover {
    LayoutRect rect;
    long order;
  };
  std::vector<Cover> covers_;
  long next_order_ = 0;
  long owner_start_ = 0;  // the order of the current owner's first element
  // Whether the part where an element meets a later one is hidden by an area drawn between them.
  bool hidden_between(const LayoutElement& under, const LayoutElement& over,
                      const LayoutRect& where) const;
};

const char* layout_kind_name(LayoutKind k);

// A component that reports the controls and texts it draws beyond the texts the renderer sees
// (names, kinds, touch areas, texts drawn into its own surfaces). Called right after its draw on
// a frame whose layout is recorded.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  virtual void report_layout(LayoutReport& report) const = 0;
};
