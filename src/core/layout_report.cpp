/*
 * Collects what a frame draws and lists its layout faults. Elements arrive in drawing order, are
 * cut to the current clip, and are stored with the component that drew them in `owners_`, index
 * for index. Each opaque cover then removes the elements it hides and trims those it hides in
 * part. `begin_owner` must come before a component draws, since covers and the merging of repeated
 * texts depend on the owner. `faults` and `json` read the result once the frame is drawn.
 */
#include "layout_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../platform/json_reader.h"

// Rectangles that do not meet give a zero size, never a negative one, so callers can test for no
// overlap.
LayoutRect LayoutRect::within(const LayoutRect& clip) const {
  double x1 = std::max(x, clip.x), y1 = std::max(y, clip.y);
  double x2 = std::min(right(), clip.right()), y2 = std::min(bottom(), clip.bottom());
  if (x2 <= x1 || y2 <= y1) return {x1, y1, 0, 0};
  return {x1, y1, x2 - x1, y2 - y1};
}

bool LayoutRect::contains(const LayoutRect& o) const {
  return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
}

LayoutRect LayoutRect::corners(double x1, double y1, double x2, double y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}

LayoutRect LayoutRect::around(double cx, double cy, double w, double h) {
  return {cx - w / 2, cy - h / 2, w, h};
}

// Grows about the centre and never shrinks: 20 x 10 at (100, 100) grown to 44 x 44 becomes 44 x 44
// at (88, 83).
LayoutRect LayoutRect::grown_to(double gw, double gh) const {
  return around(x + w / 2, y + h / 2, std::max(w, gw), std::max(h, gh));
}

const char* layout_kind_name(LayoutKind k) {
  switch (k) {
    case LayoutKind::text: return "text";
    case LayoutKind::button: return "button";
    case LayoutKind::icon: return "icon";
    case LayoutKind::box: return "box";
    case LayoutKind::field: return "field";
    case LayoutKind::panel: return "panel";
    case LayoutKind::image: return "image";
  }
  return "text";
}

LayoutReport::LayoutReport(int screen_w, int screen_h, double density)
    : screen_w_(screen_w), screen_h_(screen_h), density_(density) {}

// The start order separates this owner's elements from those drawn before it, and a clip left set
// by the previous owner must not cut these.
void LayoutReport::begin_owner(const void* owner) {
  owner_ = owner;
  owner_start_ = next_order_;
  clip_.reset();
}

namespace {

bool off_screen_entirely(const LayoutRect& r, int w, int h) {
  return r.right() <= 0 || r.bottom() <= 0 || r.x >= w || r.y >= h;
}

// Two rectangles share more than a sliver (a pixel of antialiasing either way).
bool overlap(const LayoutRect& a, const LayoutRect& b) {
  LayoutRect i = a.within(b);
  return i.w > 1 && i.h > 1;
}

LayoutRect bounding(const LayoutRect& a, const LayoutRect& b) {
  double x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  return {x1, y1, std::max(a.right(), b.right()) - x1, std::max(a.bottom(), b.bottom()) - y1};
}

// What of `r` shows beside `cover` when the cover spans it across a whole side; `r` itself when
// the part that shows is not one rectangle.
LayoutRect uncovered_part(const LayoutRect& r, const LayoutRect& cover) {
  // Callers test for full cover first, since the size would come out negative here. Example: rows
  // 100 to 150 under a full-width cover reaching from 0 to 120 leave y 120, height 30.
  bool spans_x = cover.x <= r.x && cover.right() >= r.right();
  bool spans_y = cover.y <= r.y && cover.bottom() >= r.bottom();
  LayoutRect out = r;
  if (spans_x && cover.y <= r.y && cover.bottom() > r.y) {
    out.y = cover.bottom();
    out.h = r.bottom() - out.y;
  } else if (spans_x && cover.bottom() >= r.bottom() && cover.y < r.bottom()) {
    out.h = cover.y - r.y;
  } else if (spans_y && cover.x <= r.x && cover.right() > r.x) {
    out.x = cover.right();
    out.w = r.right() - out.x;
  } else if (spans_y && cover.right() >= r.right() && cover.x < r.right()) {
    out.w = cover.x - r.x;
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  // Whole numbers lose the ".0", so 12.0 prints as 12; -0.04 rounds to "-0.0", becomes "-0", and
  // prints as 0.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

std::string rect_json(const LayoutRect& r) {
  std::string json = "[";
  json.append(number(r.x)).append(", ").append(number(r.y)).append(", ");
  json.append(number(r.w)).append(", ").append(number(r.h)).append("]");
  return json;
}

}  // namespace

void LayoutReport::add(LayoutElement e) {
  if (clip_) {
    LayoutRect whole = e.rect;
    e.rect = e.rect.within(*clip_);
    // Marks an element the clip has shortened, so that `faults` does not judge its touch size or
    // report it as cut by the keyboard.
    e.cut = e.rect.w < whole.w || e.rect.h < whole.h;
    if (e.touch) {
      // A touch area the list's window cuts is not judged by the part that shows either.
      LayoutRect touch = e.touch->within(*clip_);
      e.cut = e.cut || touch.w < e.touch->w || touch.h < e.touch->h;
      e.touch = touch;
    }
  }
  if (e.rect.empty() || off_screen_entirely(e.rect, screen_w_, screen_h_)) return;
  // A finger reaches only the screen.
  if (e.touch) e.touch = e.touch->within({0, 0, double(screen_w_), double(screen_h_)});
  if (e.touch && e.touch->empty()) e.touch.reset();
  // A text drawn twice in one place by its owner (a shadow, an outline) is one text.
  if (e.kind == LayoutKind::text)
    for (std::size_t i = 0; i < elements_.size(); ++i)
      if (owners_[i] == owner_ && elements_[i].kind == LayoutKind::text &&
          elements_[i].text == e.text && overlap(elements_[i].rect, e.rect)) {
        elements_[i].rect = bounding(elements_[i].rect, e.rect);
        return;
      }
  // Only stored elements take an order number, and `drawn` keeps the rectangle as it was before
  // later covers trim it.
  e.order = next_order_++;
  e.drawn = e.rect;
  elements_.push_back(std::move(e));
  owners_.push_back(owner_);
}

void LayoutReport::text(const std::string& t, const LayoutRect& rect) {
  if (t.empty()) return;
  add({"", LayoutKind::text, t, rect, std::nullopt});
}

// Elements drawn so far can no longer be touched, but stay in the report as visible; those added
// later keep their touch areas.
void LayoutReport::modal_layer() {
  for (auto& e : elements_) e.touch.reset();
}

void LayoutReport::cover(const LayoutRect& r, bool own_too) {
  LayoutRect c = clip_ ? r.within(*clip_) : r;
  if (c.empty()) return;
  // A component's own backing lies under everything it drew.
  covers_.push_back({c, own_too ? next_order_ : owner_start_});
  // Survivors are moved down in place, elements and owners in step, so the drawing order and the
  // matching indexes hold.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    LayoutElement& e = elements_[i];
    if (own_too || owners_[i] != owner_) {
      if (c.contains(e.rect)) continue;
      e.rect = uncovered_part(e.rect, c);
      if (e.touch) {
        if (c.contains(*e.touch)) {
          e.touch.reset();
        } else {
          LayoutRect shown = uncovered_part(*e.touch, c);
          // A partly covered touch area is trimmed but exempt from the size check, which would
          // otherwise judge only the part left over.
          e.covered = e.covered || shown.w < e.touch->w || shown.h < e.touch->h;
          e.touch = shown;
        }
      }
    }
    if (kept != i) {
      elements_[kept] = std::move(e);
      owners_[kept] = owners_[i];
    }
    ++kept;
  }
  elements_.resize(kept);
  owners_.resize(kept);
}

const LayoutElement* LayoutReport::find(const std::string& name) const {
  // The front-most element of the name: the one a finger would meet.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

std::string LayoutReport::json() const {
  std::string out = "{\"screen\": [" + std::to_string(screen_w_) + ", " +
                    std::to_string(screen_h_) + "], \"density\": " + number(density_) +
                    ", \"elements\": [";
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const LayoutElement& e = elements_[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"name\": " + json_string(e.name) + ", \"kind\": \"" + layout_kind_name(e.kind) +
           "\", \"text\": " + json_string(e.text) + ", \"rect\": " + rect_json(e.rect) +
           ", \"touch\": " + (e.touch ? rect_json(*e.touch) : std::string("null")) + "}";
  }
  out += elements_.empty() ? "]}\n" : "\n]}\n";
  return out;
}

namespace {

std::string describe(const LayoutElement& e) {
  std::string label = e.name.empty() ? std::string(layout_kind_name(e.kind)) : e.name;
  if (!e.text.empty()) label += " \"" + e.text + "\"";
  return label + " " + rect_json(e.rect);
}

}  // namespace

// A cover hides `under` from `over` when it was laid after the one and no later than the other:
// with orders 3 and 7, a cover of order 5 counts, one of order 3 does not. It must also span the
// whole shared area.
bool LayoutReport::hidden_between(const LayoutElement& under, const LayoutElement& over,
                                  const LayoutRect& where) const {
  for (const Cover& c : covers_)
    if (c.order > under.order && c.order <= over.order && c.rect.contains(where)) return true;
  return false;
}

std::vector<std::string> LayoutReport::faults(double min_touch_pt) const {
  std::vector<std::string> out;
  const LayoutElement* keyboard = nullptr;
  const void* keyboard_owner = nullptr;
  // If several elements carry the name, the last one, drawn front-most, is used.
  for (std::size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i].name == "keyboard") keyboard = &elements_[i], keyboard_owner = owners_[i];
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const LayoutElement& a = elements_[i];
    // Starting at i + 1 reports each pair once. Texts need the cover test because a cover that
    // leaves no single rectangle showing leaves `rect` whole.
    if (a.kind == LayoutKind::text)
      for (std::size_t j = i + 1; j < elements_.size(); ++j)
        if (elements_[j].kind == LayoutKind::text && overlap(a.rect, elements_[j].rect) &&
            !hidden_between(a, elements_[j], a.rect.within(elements_[j].rect)))
          out.push_back("texts overlap: " + describe(a) + " and " + describe(elements_[j]));
    if (a.touch)
      for (std::size_t j = i + 1; j < elements_.size(); ++j)
        if (elements_[j].touch && overlap(*a.touch, *elements_[j].touch))
          out.push_back("touch areas overlap: " + describe(a) + " touch " + rect_json(*a.touch) +
                        " and " + describe(elements_[j]) + " touch " +
                        rect_json(*elements_[j].touch));
    // Uses the rectangle as drawn, because a cover laid under the keyboard may already have
    // trimmed `rect` to the part above it.
    if (keyboard && a.kind == LayoutKind::text && a.order < keyboard->order && !a.cut &&
        owners_[i] != keyboard_owner && overlap(a.drawn, keyboard->rect))
      out.push_back("cut by the keyboard: " + describe(a));
    // Half a pixel of rounding either way is on the screen.
    if (a.rect.x < -0.5 || a.rect.y < -0.5 || a.rect.right() > screen_w_ + 0.5 ||
        a.rect.bottom() > screen_h_ + 0.5)
      out.push_back("off the screen: " + describe(a));
    // Half a pixel of rounding is allowed: 44 pt at density 2 needs 87.5 pixels.
    double least = min_touch_pt * density_ - 0.5;
    if (a.touch && !a.cut && !a.covered && (a.touch->w < least || a.touch->h < least))
      out.push_back("touch area under " + number(min_touch_pt) + " pt: " + describe(a) + " touch " +
                    rect_json(*a.touch) + " (" + number(a.touch->w / density_) + " x " +
                    number(a.touch->h / density_) + " pt)");
  }
  return out;
}
