/*
 * Lays out, draws and reads the emulated phone's keyboard. Each update lays the keys out if the
 * page changed, tells the keyboard service the height, ends a finished touch by firing its key,
 * then claims a new touch that starts on the keyboard. Firing only talks to the service or flips
 * shift and symbols; the layout call after it turns those flags into new keys. Drawing and the
 * layout report use the rectangles that the last layout left.
 */
#include "phone_keyboard.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"

namespace {

// Frames a held backspace waits before it repeats, and between repeats.
constexpr int repeat_delay = 30, repeat_every = 4;

// The special colour fills the keys that type nothing, and accent fills the return key.
struct Look {
  Colour back, key, special, label, accent;
};

// Whatever is not iOS gets the Android colours; the desktop never asks, since no keyboard is made
// there.
Look look_for(DeviceKind d) {
  if (d == DeviceKind::ios)
    return {make_colour(209, 212, 217), c_white, make_colour(171, 177, 186), c_black,
            make_colour(21, 126, 251)};
  return {make_colour(232, 234, 237), c_white, make_colour(200, 204, 210), make_colour(32, 33, 36),
          make_colour(26, 115, 232)};
}

}  // namespace

void make_phone_keyboard(App& a) {
  if (a.device() != DeviceKind::desktop) a.world.create<PhoneKeyboard>();
}

PhoneKeyboard::PhoneKeyboard() { depth = depth::keyboard; }

// Rebuilds the keys only when the page or shift differs from the last layout, so calling it every
// frame is cheap. A rebuild invalidates pointers into keys_.
void PhoneKeyboard::layout() {
  App& a = app();
  // Small letters give 0, capitals 1 and the signs page 2.
  int key = symbols * 2 + shift;
  if (laid_out_for_ == key && !keys_.empty()) return;
  laid_out_for_ = key;
  double screen_w = a.screen.w, screen_h = a.screen.h;
  // A landscape screen is short, so the keyboard takes a larger share of it. On a 1080 by 2400
  // screen the height is 0.34 * 2400 = 816 and the top is at 1584.
  height_ = std::round((screen_w > screen_h ? 0.45 : 0.34) * screen_h);
  top_ = screen_h - height_;
  keys_.clear();
  bool android = a.device() == DeviceKind::android;
  std::vector<std::vector<std::string>> rows;
  if (!symbols) {
    rows = {{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
            {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
            {"z", "x", "c", "v", "b", "n", "m"}};
    // These labels are single ASCII letters, so changing the first byte changes the whole label.
    if (shift)
      for (auto& row : rows)
        for (auto& k : row)
          k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
  } else {
    rows = {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
            {"@", "$", "&", "_", "-", "(", ")", ":", ";"},
            {"!", "?", "/", "'", "+", "=", "\xF0\x9F\x98\x80"}};
  }
  // A unit is a tenth of the width, so the row of ten fills it. At 1080 by 2400 the pad is 19, a
  // row (816 - 38) / 4 = 194.5 and a unit 108.
  double pad = std::round(screen_h * 0.008), row_h = (height_ - 2 * pad) / 4, unit = screen_w / 10;
  double gap = std::max(2.0, std::round(screen_w * 0.007));
  // Each key gives up half a gap on every side, which leaves a full gap between neighbours: with a
  // gap of 8, a cell from 0 to 108 holds a key from 4 to 104.
  auto add = [&](std::string label, Action act, double x1, double row, double w) {
    Key k;
    k.label = std::move(label);
    k.action = act;
    k.x1 = x1 + gap / 2;
    k.x2 = x1 + w - gap / 2;
    k.y1 = top_ + pad + row * row_h + gap / 2;
    k.y2 = top_ + pad + (row + 1) * row_h - gap / 2;
    keys_.push_back(k);
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The row of nine is half a unit short on each side and the row of seven one and a half, which
    // leaves room for shift and backspace beside it.
    double x0 = r == 0 ? 0 : (r == 1 ? unit / 2 : unit * 1.5);
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      add(rows[r][i], Action::character, x0 + i * unit, static_cast<double>(r), unit);
  }
  if (!symbols) add("shift", Action::shift, 0, 2, unit * 1.5);
  add("backspace", Action::backspace, screen_w - unit * 1.5, 2, unit * 1.5);
  // Bottom row: page switch, (Android) hide, comma, space, full stop, return.
  double left = 0;
  add(symbols ? "ABC" : "?123", Action::symbols, left, 3, unit * 1.5);
  left += unit * 1.5;
  if (android) {
    add("hide", Action::hide, left, 3, unit);
    left += unit;
  }
  add(",", Action::character, left, 3, unit);
  left += unit;
  // Space takes what the full stop and return leave: four units on Android, five on iOS, where
  // there is no hide key.
  double space_w = screen_w - left - unit - unit * 1.5;
  add(" ", Action::character, left, 3, space_w);
  left += space_w;
  add(".", Action::character, left, 3, unit);
  left += unit;
  add("return", Action::enter, left, 3, screen_w - left);
}

// Returns null only when there are no keys. The pointer is good until the next rebuild of keys_.
const PhoneKeyboard::Key* PhoneKeyboard::key_at(double px, double py) const {
  for (const Key& k : keys_)
    if (px >= k.x1 && px < k.x2 && py >= k.y1 && py < k.y2) return &k;
  // The gaps between keys belong to the nearest key on the row, as on a real keyboard.
  const Key* best = nullptr;
  double best_d = 1e18;
  for (const Key& k : keys_) {
    // Each distance is zero while the point lies within the key's span on that axis. Between keys
    // ending at 104 and starting at 112, a touch at 106 is 2 from the first and 6 from the second,
    // so the first wins.
    double dx = std::max({k.x1 - px, 0.0, px - k.x2}), dy = std::max({k.y1 - py, 0.0, py - k.y2});
    double d = dx * dx + dy * dy;
    if (d < best_d) best_d = d, best = &k;
  }
  return best;
}

void PhoneKeyboard::fire(const Key& k) {
  App& a = app();
  KeyboardService& kb = a.keyboard;
  switch (k.action) {
    case Action::character:
      kb.type_text(k.label);
      // The label goes to the service and also into the frame's typed text.
      a.input.typed += k.label;
      // Shift lasts for one character key, and space, comma and full stop count as such.
      if (shift && !symbols) shift = 0;
      break;
    case Action::shift: shift = !shift; break;
    case Action::backspace: kb.press_backspace(); break;
    case Action::enter: kb.press_return(); break;
    case Action::symbols:
      symbols = !symbols;
      shift = 0;
      break;
    case Action::hide: kb.hide(); break;
  }
}

// Must run before the components that read the pointer, because it clears the pointer's flags at
// the end. With the device's own keyboard it returns before writing the height, leaving that to
// the platform.
void PhoneKeyboard::update() {
  App& a = app();
  KeyboardService& kb = a.keyboard;
  if (kb.device_keyboard) return;
  layout();
  kb.height = kb.visible ? static_cast<int>(height_) : 0;
  Pointer& p = a.input.finger[0];
  // The end of a touch on the keyboard fires its key; a new touch may start in the same frame.
  if (p.taken && p.released) {
    // The key last under the finger fires, not the one first touched. If the keyboard was hidden
    // during the touch, nothing is typed.
    if (pressed_key_ >= 0 && kb.visible) {
      Key fired = keys_[pressed_key_];
      fire(fired);
      layout();
    }
    pressed_key_ = -1;
    p.taken = false;
    p.released = false;
    // When a new touch began in this same frame, down already belongs to it and must stay set.
    if (!p.pressed) p.down = false;
  }
  if (!p.taken && kb.visible && p.pressed && p.y >= top_) {
    p.taken = true;
    const Key* k = key_at(p.x, p.y);
    // An index is kept rather than a pointer, since keys_ may be refilled before the touch ends.
    pressed_key_ = k ? static_cast<int>(k - keys_.data()) : -1;
    repeat_frames_ = 0;
  }
  if (!p.taken) return;
  // Hiding the keyboard drops the key but not the touch: the finger stays claimed until it lifts,
  // so it cannot press what was underneath.
  if (!kb.visible) pressed_key_ = -1;
  if (pressed_key_ >= 0) {
    if (const Key* k = key_at(p.x, p.y)) pressed_key_ = static_cast<int>(k - keys_.data());
    // Only frames spent on backspace are counted. Held from the start, it repeats on frames 30,
    // 34, 38 and so on.
    if (keys_[pressed_key_].action == Action::backspace && ++repeat_frames_ >= repeat_delay &&
        (repeat_frames_ - repeat_delay) % repeat_every == 0)
      kb.press_backspace();
  }
  // The touch belongs to the keyboard: nothing below sees it.
  p.pressed = p.released = p.down = false;
}

void PhoneKeyboard::report_layout(LayoutReport& report) const {
  const App& a = app();
  // Before the first layout top_ is still 0, and the panel would claim the whole screen.
  if (!a.keyboard.visible || a.keyboard.device_keyboard || keys_.empty()) return;
  report.add({"keyboard",
              LayoutKind::panel,
              "",
              {0, top_, double(a.screen.w), a.screen.h - top_},
              std::nullopt});
}

void PhoneKeyboard::draw() {
  App& a = app();
  if (!a.keyboard.visible || a.keyboard.device_keyboard || keys_.empty()) return;
  Renderer& r = a.r();
  Look lk = look_for(a.device());
  float screen_w = static_cast<float>(a.screen.w), screen_h = static_cast<float>(a.screen.h);
  r.fill_rect(0, static_cast<float>(top_), screen_w, screen_h, lk.back, 1);
  // All keys share one height, so the first key sets the letter sizes; the empty check above keeps
  // this index valid.
  double row_h = keys_[0].y2 - keys_[0].y1;
  Font letters = font(0, row_h * 0.42, "W", 0);
  Font small = font(0, row_h * 0.28, "W", 0);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& k = keys_[i];
    bool special = k.action != Action::character;
    Colour fill = special ? lk.special : lk.key;
    if (k.action == Action::enter) fill = lk.accent;
    // While shift is on, its key takes the colour of the letter keys to show it.
    if (k.action == Action::shift && shift) fill = lk.key;
    float x1 = static_cast<float>(k.x1), y1 = static_cast<float>(k.y1);
    float x2 = static_cast<float>(k.x2), y2 = static_cast<float>(k.y2);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, s = (y2 - y1) * 0.22f;
    if (a.device() == DeviceKind::ios)
      r.fill_round_rect(x1, y1 + 1.5f, x2, y2 + 1.5f, 6, make_colour(136, 138, 142), 1);
    r.fill_round_rect(x1, y1, x2, y2, 6, fill, 1);
    // The dark tint goes over the fill but under the label, which keeps its full colour.
    if (static_cast<int>(i) == pressed_key_) r.fill_round_rect(x1, y1, x2, y2, 6, c_black, 0.15f);
    Colour ink = k.action == Action::enter ? c_white : lk.label;
    switch (k.action) {
      case Action::character:
        if (k.label != " ")
          r.draw_text(k.label, cx, cy, letters, HAlign::centre, VAlign::middle, ink, 1);
        break;
      case Action::shift:
        r.fill_triangle(cx, cy - s * 1.2f, cx - s * 1.1f, cy, cx + s * 1.1f, cy, ink, 1);
        r.fill_rect(cx - s * 0.5f, cy, cx + s * 0.5f, cy + s, ink, 1);
        break;
      case Action::backspace:
        r.fill_triangle(cx - s * 1.6f, cy, cx - s * 0.6f, cy - s, cx - s * 0.6f, cy + s, ink, 1);
        r.fill_rect(cx - s * 0.6f, cy - s, cx + s * 1.4f, cy + s, ink, 1);
        // The cross is drawn in the key's own fill, so it looks cut out of the backspace shape.
        r.line(cx - s * 0.1f, cy - s * 0.5f, cx + s * 0.9f, cy + s * 0.5f, 2, fill, 1);
        r.line(cx - s * 0.1f, cy + s * 0.5f, cx + s * 0.9f, cy - s * 0.5f, 2, fill, 1);
        break;
      case Action::enter:
        if (a.device() == DeviceKind::ios) {
          r.draw_text("return", cx, cy, small, HAlign::centre, VAlign::middle, ink, 1);
        } else {
          r.line(cx + s, cy - s, cx + s, cy, 2.5f, ink, 1);
          r.line(cx + s, cy, cx - s * 0.6f, cy, 2.5f, ink, 1);
          r.fill_triangle(cx - s * 1.3f, cy, cx - s * 0.5f, cy - s * 0.6f, cx - s * 0.5f,
                          cy + s * 0.6f, ink, 1);
        }
        break;
      case Action::symbols:
        r.draw_text(k.label, cx, cy, small, HAlign::centre, VAlign::middle, ink, 1);
        break;
      case Action::hide:
        r.line(cx - s, cy - s * 0.4f, cx, cy + s * 0.5f, 2.5f, ink, 1);
        r.line(cx, cy + s * 0.5f, cx + s, cy - s * 0.4f, 2.5f, ink, 1);
        break;
    }
  }
}
