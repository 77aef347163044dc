/*
 * Runs a single-line text field with a caret, a selection with draggable handles, a pop-up menu,
 * undo history and sideways scroll. Each frame `update` collects keys and characters, lets the
 * pointer set focus and positions, then applies the edits, brings the caret into view and runs the
 * menu. Positions count text units, not bytes: `byte_at` turns them into offsets and `position_x`
 * into screen places. `selection_anchor` and `caret` are the two ends of the selection, in either
 * order. Typing, pasting and deleting change the text through `replace_range`.
 */
#include "input_box.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/metrics.h"
#include "../core/scroll_region.h"
#include "../platform/text_units.h"
#include "text_state.h"

namespace {

enum class CharClass { space, word, other };

// Only ASCII letters and digits make a word; punctuation and units of more than one byte are
// `other`, so a word run ends at them.
CharClass char_class(const std::string& unit) {
  if (unit == " ") return CharClass::space;
  if (unit.size() == 1) {
    char c = unit[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      return CharClass::word;
  }
  return CharClass::other;
}

// The run test of a class: a run of "other" characters swallows spaces too.
bool passes(CharClass run, const std::string& unit) {
  CharClass c = char_class(unit);
  switch (run) {
    case CharClass::space: return c == CharClass::space;
    case CharClass::word: return c == CharClass::word;
    case CharClass::other: return c != CharClass::word;
  }
  return false;
}

const char* const measure_sample = "Wp";

}  // namespace

const char* const InputBox::menu_labels[InputBox::menu_items] = {"Select", "Select All", "Copy",
                                                                 "Paste", "Cut"};

// Returns a unit position for a pointer's x. Mode 1 takes the boundary the search finds, -1 the
// one before it, and other modes the nearer of the two, the left one on a tie. With prefix widths
// 0, 10, 20 and 30 and a distance of 14, the search stops at 2, the neighbours are 20 and 10, and
// the nearer is position 1.
int string_find_position_x(const std::string& text, double origin_x, double pointer_x, int mode,
                           const TextMeasure& measure) {
  auto b = text_units::boundaries(text);
  int n = static_cast<int>(b.size()) - 1;
  double d = pointer_x - origin_x;
  // The first unit boundary whose prefix is wider than the pointer's distance (widths grow with
  // the prefix), found by halving: a long text costs a few measurements, not one per unit.
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (measure(text.substr(0, b[mid])) <= d)
      lo = mid + 1;
    else
      hi = mid;
  }
  int i = lo;
  // Left of the text, or in an empty one, both neighbours are 0 and that is the answer whatever
  // the mode.
  int a = i, lb = std::max(i - 1, 0);
  if (a == lb) return a;
  if (mode == 1) return a;
  if (mode == -1) return lb;
  double xa = origin_x + measure(text.substr(0, b[a]));
  double xb = origin_x + measure(text.substr(0, b[lb]));
  return std::abs(pointer_x - xb) <= std::abs(xa - pointer_x) ? lb : a;
}

int string_find_position_x(const std::string& text, double origin_x, double pointer_x, int mode,
                           Font f) {
  Renderer& r = app().r();
  return string_find_position_x(text, origin_x, pointer_x, mode, [&](const std::string& s) {
    return s.empty() ? 0.0 : static_cast<double>(r.text_width(f, s));
  });
}

// The unit before the position chooses the class of the run, or the first unit at position 0, and
// the run then grows both ways. In "ab cd", position 2 follows "b" and gives 0 to 2, while
// position 3 follows the space and gives 2 to 3.
std::pair<int, int> string_find_word_endpoints(const std::string& text, int position) {
  auto b = text_units::boundaries(text);
  int n = static_cast<int>(b.size()) - 1;
  if (n == 0) return {0, 0};
  int p = std::clamp(position, 0, n);
  auto unit = [&](int i) { return text.substr(b[i], b[i + 1] - b[i]); };
  CharClass run = char_class(unit(p == 0 ? 0 : p - 1));
  int start = p, end = p;
  while (start > 0 && passes(run, unit(start - 1))) --start;
  while (end < n && passes(run, unit(end))) ++end;
  return {start, end};
}

// Drops line breaks, `#` and the byte 0x0F without putting anything in their place, so "a", a line
// feed and "b" become "ab".
std::string single_line_text(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || c == '#' || c == '\x0f') continue;
    out += c;
  }
  return out;
}

InputBox::InputBox(double x_, double y_, double width_, double height_, std::string text_)
    : text(std::move(text_)), width(width_), height(height_) {
  x = x_, y = y_;
  undo_history.push_back(text);
  text_font = app().state<TextState>().input_box_font;
  int len = length();
  selection_anchor = caret = len;
}

void InputBox::destroyed() {
  undo_history.clear();
  redo_history.clear();
  surface_.reset();
}

// The owner can write `text` directly, so the cached boundaries are checked against a copy of the
// text they were made from. The returned vector is refilled once the text has changed, so offsets
// needed across an edit must be copied out first, as `replace_range` does.
const std::vector<std::size_t>& InputBox::units() const {
  if (!units_valid_ || units_text_ != text) {
    units_text_ = text;
    units_ = text_units::boundaries(text);
    units_valid_ = true;
  }
  return units_;
}

int InputBox::length() const { return static_cast<int>(units().size()) - 1; }

// A position below 0 gives offset 0 and one past the end gives the last boundary, so a position
// left over from a longer text still yields a valid offset.
std::size_t InputBox::byte_at(int p) const {
  const auto& b = units();
  return b[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(p, 0)), 0, b.size() - 1)];
}

double InputBox::text_width(const std::string& s) const {
  return s.empty() ? 0.0 : static_cast<double>(app().r().text_width(text_font, s));
}

// With the inner edge at 20, a prefix 150 wide and a scroll of 40, the place is 130. The result
// may lie outside the field, so drawing has to cut or clamp it.
double InputBox::position_x(int p) const {
  return inner_left() + text_width(text.substr(0, byte_at(p))) - scroll;
}

bool InputBox::other_control_active() const {
  for (InputBox* b : app().world.all<InputBox>())
    if (b != this && b->active) return true;
  return false;
}

bool InputBox::is_desktop() const { return app().device() == DeviceKind::desktop; }

void InputBox::clamp_positions() {
  int n = length();
  selection_anchor = std::clamp(selection_anchor, 0, n);
  caret = std::clamp(caret, 0, n);
}

// Returns the position after the inserted characters: "xy" over positions 1 to 2 of "abc" gives
// "axyc" and 3. `from` must not exceed `to`, as the byte count is unsigned. Caret, selection and
// history are left to the caller.
int InputBox::replace_range(int from, int to, const std::string& chars) {
  std::size_t b1 = byte_at(from), b2 = byte_at(to);
  text.replace(b1, b2 - b1, chars);
  // Count the units up to the end of the inserted bytes; a combining mark may merge with the
  // character before it, so the count is taken on the new text.
  std::size_t end_byte = b1 + chars.size();
  const auto& b = units();
  int p = 0;
  while (p + 1 < static_cast<int>(b.size()) && b[p + 1] <= end_byte) ++p;
  return p;
}

void InputBox::restart_blink() {
  blink_countdown = blink_period;
  caret_shown = 1;
}

// An edit that left the text as it was adds no state, so that undo never spends a press on
// nothing, and keeps what redo can bring back.
void InputBox::record_state() {
  if (!undo_history.empty() && undo_history.back() == text) return;
  undo_history.push_back(text);
  redo_history.clear();
}

bool InputBox::undo() {
  // A text the owner wrote directly becomes a state of its own, so undo can come back to it.
  if (undo_history.empty() || undo_history.back() != text) undo_history.push_back(text);
  // The last entry of `undo_history` is the present text, so going back needs one below it. From
  // "", "a", "ab", the "ab" moves to the redo list and "a" becomes the text.
  if (undo_history.size() <= 1) return false;
  redo_history.push_back(undo_history.back());
  undo_history.pop_back();
  text = undo_history.back();
  clamp_positions();
  return true;
}

bool InputBox::redo() {
  if (redo_history.empty()) return false;
  std::string t = redo_history.back();
  redo_history.pop_back();
  undo_history.push_back(t);
  text = t;
  clamp_positions();
  return true;
}

void InputBox::delete_selection() {
  if (!has_selection()) return;
  int s = selection_start();
  replace_range(s, selection_end(), "");
  set_both(s);
}

void InputBox::copy_selection() {
  if (!has_selection()) return;
  app().sys().clipboard_set(text_units::substr(text, selection_start(), selection_end()));
}

// Neither removes a selection nor records a state: callers run `delete_selection` first and
// `record_state` afterwards, which makes a paste over a selection one undo step.
void InputBox::paste_clipboard() {
  std::string clip = single_line_text(app().sys().clipboard_get());
  set_both(replace_range(selection_anchor, selection_anchor, clip));
}

void InputBox::type_chars(const std::string& chars) {
  std::string clean = single_line_text(chars);
  // Input made up only of dropped characters stops here, before it could delete the selection.
  if (clean.empty()) return;
  delete_selection();
  set_both(replace_range(selection_anchor, selection_anchor, clean));
  record_state();
  restart_blink();
}

void InputBox::take_input() {
  pending_keys.clear();
  pending_chars.clear();
  if (is_desktop()) pending_keys = app().input.keys;
  for (auto& s : app().keyboard.strokes)
    if (s.kind == KeyStroke::Kind::text) pending_chars.push_back(s.chars);
}

// Input is collected before the pointer is handled because the press that gives the field focus
// throws away what is pending; otherwise that frame's earlier characters would be typed into it.
void InputBox::update() {
  take_input();
  handle_pointer();
  blink_caret();
  run_edit_steps();
}

// Edits come first so that the scroll follows the caret they leave, and the menu comes after the
// scroll because it is placed by `position_x`. After an edit chosen in the menu, the caret is
// scrolled into view on the next frame.
void InputBox::run_edit_steps() {
  apply_pending_input();
  scroll_to_caret();
  run_menu();
  sanitise_text();
  cap_history();
  ensure_surface();
}

// ---------------------------------------------------------------------------------------------
// Pointer.

bool InputBox::pointer_over_menu() const {
  if (!menu_open || !menu_ready_) return false;
  const Pointer& p = app().input.finger[0];
  // The extra 16 takes in the arrow, which `draw_menu` hangs 14 pixels below the menu's bottom
  // edge.
  return in_bounds(p.x, p.y, menu_x1, menu_y1, menu_x2, menu_y2 + 16);
}

// The steps lean on each other: hovered handles decide what a press means, a press starts the
// hold, drag and double-tap states, and later steps carry these on while the finger stays down. A
// field without focus ends with its positions at 0, so the text scrolls back to its start.
void InputBox::handle_pointer() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  double th = a.r().text_height(text_font, measure_sample);
  double line_top = inner_top() + (inner_height() - th) / 2, line_bottom = line_top + th;

  // 1. Handles under the pointer.
  handle_hovered[0] = handle_hovered[1] = 0;
  if (has_selection() && handles_enabled) {
    double lx = position_x(selection_start()), rx = position_x(selection_end());
    // The left handle sits above the line and the right one below it, as in `draw_caret`, so they
    // stay apart even around one narrow character.
    double ly = line_top - handle_offset, ry = line_bottom + handle_offset;
    handle_hovered[0] = std::hypot(p.x - lx, p.y - ly) < handle_radius;
    handle_hovered[1] = std::hypot(p.x - rx, p.y - ry) < handle_radius;
  }
  bool over_handle = handle_hovered[0] || handle_hovered[1];

  // 2. and 3. Presses.
  LayoutRect t = touch_area();
  bool inside = t.contains(p.x, p.y);
  // A press on the open menu, or on a handle outside the field, counts as the field's own and does
  // not take the focus away. On the menu alone it changes nothing here; `run_menu` acts on it.
  if (inside || pointer_over_menu() || (p.pressed && over_handle)) {
    if (p.pressed && (inside || over_handle)) {
      if (!active) {
        if (!a.keyboard.visible) a.keyboard.show(KeyboardOptions{0, 0, 0, 1, 0});
        active = 1;
        pending_keys.clear();
        pending_chars.clear();
        if (password_field && !text.empty()) set_both(length());
      }
      // A password field takes the focus but skips caret placing, holding, dragging and double
      // taps.
      if (!password_field) {
        hold_timer = hold_delay;
        hold_x = p.x;
        if (over_handle) {
          handle_dragged[0] = handle_hovered[0];
          handle_dragged[1] = handle_hovered[1];
        } else {
          caret_dragging = 1;
          // Adding the scroll undoes the shift in `position_x`: with the inner edge at 20 and a
          // scroll of 40, a press at 130 is looked up at 170, which is a prefix 150 wide.
          set_both(string_find_position_x(text, inner_left(), p.x + scroll, 0, text_font));
          menu_open = 0;
          restart_blink();
          // A second press counts as a double tap only where the first one was.
          if (double_tap_timer < 0 || p.x != double_tap_x) {
            double_tap_timer = double_tap_delay;
            double_tap_x = p.x;
          } else {
            auto [s, e] = string_find_word_endpoints(text, selection_anchor);
            selection_anchor = s;
            caret = e;
            caret_dragging = 0;
            if (menu_enabled) menu_open = 1;
            double_tap_timer = -1;
          }
        }
      }
    }
  } else if (p.pressed && !pointer_on_own_part()) {
    // Only the control that had the focus gives the keyboard up, so a press into another field
    // does not close the keyboard that field is about to use.
    if (active && a.keyboard.visible && !other_control_active()) a.keyboard.hide();
    active = 0;
    menu_open = 0;
  }

  // 4. Hold.
  if (hold_timer >= 0) {
    // Sideways movement ends the hold. Step 7 counts down and this step reads the count on the
    // next frame, so a delay of 3 is due three frames after the press; -1 means that no hold is
    // running.
    if (p.down && p.x == hold_x) {
      if (hold_timer == 0) {
        if (menu_enabled) menu_open = 1;
        hold_timer = -1;
      }
    } else {
      hold_timer = -1;
    }
  }

  // 5. Drag.
  if (caret_dragging) {
    if (p.down) {
      int pos = string_find_position_x(text, inner_left(), p.x + scroll, 0, text_font);
      if (pos != caret || (!drag_selects && pos != selection_anchor)) {
        caret = pos;
        if (!drag_selects) selection_anchor = pos;
        restart_blink();
      }
    } else {
      caret_dragging = 0;
    }
  }

  // 6. Handle drag: each end keeps at least one character from the other.
  if (handle_dragged[0] || handle_dragged[1]) {
    if (p.down && has_selection()) {
      int pos = string_find_position_x(text, inner_left(), p.x + scroll, 0, text_font);
      // The references name the ends by their order, whichever variable holds them. With the
      // anchor at 5 and the caret at 2, dragging the left handle to 9 gives clamp(9, 0, 4): the
      // caret stops at 4 and the anchor stays.
      int& left = selection_anchor <= caret ? selection_anchor : caret;
      int& right = &left == &selection_anchor ? caret : selection_anchor;
      if (handle_dragged[0]) left = std::clamp(pos, 0, right - 1);
      if (handle_dragged[1]) right = std::clamp(pos, left + 1, length());
    } else {
      handle_dragged[0] = handle_dragged[1] = 0;
    }
  }

  // 7. Timers.
  if (double_tap_timer >= 0) {
    if (p.x != double_tap_x)
      double_tap_timer = -1;
    else
      --double_tap_timer;
  }
  if (hold_timer > 0) --hold_timer;

  // 8.
  if (!active) set_both(0);
}

void InputBox::blink_caret() {
  if (--blink_countdown <= 0) {
    caret_shown = !caret_shown;
    blink_countdown = blink_period;
  }
}

// ---------------------------------------------------------------------------------------------
// Keys and typed characters.

void InputBox::apply_pending_input() {
  // Input that arrives without focus is dropped, so it cannot turn up when the field is pressed
  // later.
  if (!active) {
    pending_keys.clear();
    pending_chars.clear();
    return;
  }
  if (is_desktop()) {
    for (const KeyPress& k : pending_keys) handle_key(k);
  }
  pending_keys.clear();
  // Characters no key of the frame took (text typed without a key event: an input method, a
  // script, the phone keyboard).
  for (const std::string& c : pending_chars) type_chars(c);
  pending_chars.clear();
}

// A key that acts returns; one that gets to the end types the first waiting characters. This keeps
// a frame's keys and text in order: "a" followed by Left types the letter and then steps back over
// it.
void InputBox::handle_key(const KeyPress& k) {
  const std::string& name = k.name;
  bool neither = !k.ctrl && !k.shift;
  int len = length();
  auto record_blink = [&] {
    record_state();
    restart_blink();
  };
  if (name == "home") {
    set_both(0);
    restart_blink();
    return;
  }
  if (name == "end") {
    set_both(len);
    restart_blink();
    return;
  }
  if (name == "left") {
    // A plain arrow only collapses a selection to the edge on its side, while Shift moves the
    // caret alone and stretches the range from the anchor.
    if (neither && has_selection())
      set_both(selection_start());
    else if (k.ctrl)
      set_both(string_find_word_endpoints(text, selection_anchor).first);
    else if (k.shift)
      caret = std::max(0, caret - 1);
    else
      set_both(std::max(0, caret - 1));
    restart_blink();
    return;
  }
  if (name == "right") {
    // The word jump looks one position ahead so that the unit right of the anchor chooses the run.
    // In "ab cd" it goes from 2 over the space to 3, and from 3 over "cd" to 5.
    if (neither && has_selection())
      set_both(selection_end());
    else if (k.ctrl)
      set_both(string_find_word_endpoints(text, std::min(selection_anchor + 1, len)).second);
    else if (k.shift)
      caret = std::min(len, caret + 1);
    else
      set_both(std::min(len, caret + 1));
    restart_blink();
    return;
  }
  if (name == "backspace") {
    if (has_selection()) {
      delete_selection();
    } else if (k.ctrl) {
      int s = string_find_word_endpoints(text, caret).first;
      replace_range(s, caret, "");
      set_both(s);
    } else if (selection_anchor > 0) {
      replace_range(selection_anchor - 1, selection_anchor, "");
      set_both(selection_anchor - 1);
    }
    record_blink();
    return;
  }
  if (name == "delete") {
    if (has_selection()) {
      delete_selection();
    } else if (k.ctrl) {
      int e = string_find_word_endpoints(text, caret).second;
      replace_range(caret, e, "");
    } else if (selection_anchor < len) {
      replace_range(selection_anchor, selection_anchor + 1, "");
    }
    record_blink();
    return;
  }
  if (name == "return") {
    if (has_selection()) delete_selection();
    return;
  }
  // The shortcuts; one whose condition fails falls through to typing. With both modifiers held
  // the letters are typed.
  if (k.ctrl && !k.shift && name.size() == 1) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    switch (c) {
      case 'a':
        selection_anchor = 0;
        caret = len;
        record_state();
        return;
      case 'c':
        if (has_selection()) {
          copy_selection();
          restart_blink();
          return;
        }
        break;
      case 'v':
        // Checked before the selection is deleted, so that an empty clipboard does not cost the
        // selected text.
        if (app().sys().clipboard_has_text() && !app().sys().clipboard_get().empty()) {
          delete_selection();
          paste_clipboard();
          record_blink();
          return;
        }
        break;
      case 'x':
        if (has_selection()) {
          copy_selection();
          delete_selection();
          record_blink();
          return;
        }
        break;
      case 'z':
        if (undo_history.size() > 1 || (!undo_history.empty() && undo_history.back() != text)) {
          if (undo()) restart_blink();
          return;
        }
        break;
      case 'y':
        if (!redo_history.empty()) {
          redo();
          return;
        }
        break;
      default: break;
    }
  }
  if (!pending_chars.empty()) {
    std::string c = pending_chars.front();
    pending_chars.erase(pending_chars.begin());
    type_chars(c);
  }
}

// ---------------------------------------------------------------------------------------------
// Scroll, menu, sanitising, history.

void InputBox::scroll_to_caret() {
  // Scrolls just far enough to show the caret. For text 300 wide in an inner width of 200 starting
  // at 20, `max_scroll` is 100; a caret at the end stands at 320, which is 100 past the right edge
  // at 220, so the scroll becomes 100. Text that fits resets it to 0.
  double tw = text_width(text), iw = inner_width();
  if (tw > iw) {
    max_scroll = tw - iw;
  } else {
    max_scroll = 0;
    scroll = 0;
  }
  if (max_scroll != 0) {
    double cx = position_x(caret);
    if (cx < inner_left())
      scroll -= inner_left() - cx;
    else if (cx > inner_left() + iw)
      scroll += cx - (inner_left() + iw);
    scroll = std::clamp(scroll, 0.0, max_scroll);
  }
}

// The indices follow `menu_labels` and are also the case numbers in `run_menu`, so all three must
// change together.
void InputBox::choose_menu_items() {
  for (bool& v : menu_visible) v = false;
  int len = length();
  if (!has_selection()) {
    menu_visible[0] = menu_visible[1] = menu_visible[3] = true;
  } else if (selection_start() == 0 && selection_end() == len) {
    menu_visible[2] = menu_visible[3] = menu_visible[4] = true;
  } else {
    menu_visible[1] = menu_visible[2] = menu_visible[3] = menu_visible[4] = true;
  }
}

static ::Font menu_font(double height) { return font(0, height * 0.4, "W", 1); }

// Hidden items get width 0, so the visible ones close up without gaps. The menu is centred on the
// middle of the selection, or on the caret when there is none: a total of 200 around 150 runs from
// 50 to 250.
void InputBox::lay_out_menu() {
  Renderer& r = app().r();
  ::Font f = menu_font(height);
  double total = 0;
  for (int i = 0; i < menu_items; ++i) {
    menu_item_w[i] = menu_visible[i] ? r.text_width(f, menu_labels[i]) + 2 * menu_padding : 0;
    total += menu_item_w[i];
  }
  double h = r.text_height(f, measure_sample) + 2 * menu_padding;
  menu_arrow_x = std::round((position_x(selection_anchor) + position_x(caret)) / 2);
  menu_x1 = menu_arrow_x - total / 2;
  menu_x2 = menu_x1 + total;
  menu_y2 = inner_top() - menu_offset_y;
  menu_y1 = menu_y2 - h;
  double left = menu_x1;
  for (int i = 0; i < menu_items; ++i) {
    menu_item_x[i] = left;
    left += menu_item_w[i];
  }
  menu_ready_ = true;
}

void InputBox::find_hovered_menu_item() {
  const Pointer& p = app().input.finger[0];
  hovered_menu_item = -1;
  if (!in_bounds(p.x, p.y, menu_x1, menu_y1, menu_x2, menu_y2)) return;
  for (int i = 0; i < menu_items; ++i)
    if (menu_visible[i] && p.x >= menu_item_x[i] && p.x < menu_item_x[i] + menu_item_w[i])
      hovered_menu_item = i;
}

// Closing clears `menu_ready_`, so `pointer_over_menu` does not test against an old rectangle. The
// two select items leave the menu open, and the next frame offers the items that fit the new
// selection; copy, paste and cut close it.
void InputBox::run_menu() {
  if (!menu_open) {
    menu_ready_ = false;
    return;
  }
  if (text.empty()) {
    menu_open = 0;
    menu_ready_ = false;
    return;
  }
  choose_menu_items();
  lay_out_menu();
  find_hovered_menu_item();
  if (!app().input.finger[0].pressed || hovered_menu_item < 0) return;
  switch (hovered_menu_item) {
    case 0: {
      auto [s, e] = string_find_word_endpoints(text, selection_anchor);
      selection_anchor = s;
      caret = e;
      caret_dragging = 0;
      break;
    }
    case 1:
      selection_anchor = 0;
      caret = length();
      break;
    case 2:
      if (has_selection()) {
        copy_selection();
        restart_blink();
      }
      menu_open = 0;
      break;
    case 3:
      if (app().sys().clipboard_has_text() && !app().sys().clipboard_get().empty()) {
        delete_selection();
        paste_clipboard();
        record_state();
        restart_blink();
      }
      menu_open = 0;
      break;
    case 4:
      if (has_selection()) {
        copy_selection();
        delete_selection();
        record_state();
        restart_blink();
      }
      menu_open = 0;
      break;
    default: break;
  }
}

void InputBox::sanitise_text() {
  // Typed and pasted text is already stripped, so this catches what the owner wrote directly. The
  // positions are clamped even when nothing is stripped, because that text may be shorter than the
  // last one.
  if (text.find_first_of("\r\n#\x0f") != std::string::npos) text = single_line_text(text);
  clamp_positions();
}

void InputBox::cap_history() {
  // The history is not trimmed one entry at a time: a 31st state in either list clears both and
  // leaves the present text as the single entry, so undo has nothing to go back to until the next
  // edit.
  if (undo_history.size() > 30 || redo_history.size() > 30) {
    undo_history.clear();
    redo_history.clear();
    undo_history.push_back(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void InputBox::ensure_surface() {
  // Rounded up so that a width of 199.2 gets 200 pixels and no edge is lost, and at least 1 so
  // that a tiny field still asks for a real surface.
  int w = std::max(1, static_cast<int>(std::ceil(inner_width())));
  int h = std::max(1, static_cast<int>(std::ceil(inner_height())));
  if (!surface_ || !surface_->valid() || surface_->width() != w || surface_->height() != h)
    surface_ = app().r().create_surface(w, h);
}

void InputBox::draw_box() {
  if (fill_alpha <= 0) return;
  if (!field_strip_) field_strip_ = app().icon("field_box", 80, 16);
  if (field_strip_)
    draw_rectangle_sprite(x, y, width, height, *field_strip_, fill_colour, fill_alpha);
}

void InputBox::draw_selection() {
  if (!active || !has_selection()) return;
  Renderer& r = app().r();
  // Straight onto the screen, under the text and cut to the inner area: drawn into the text's
  // surface, its opacity would be kept in the surface and applied a second time when the surface
  // is drawn.
  double th = r.text_height(text_font, measure_sample);
  double top = inner_top() + (inner_height() - th) / 2;
  // Cut to the inner area: in a field from 20 to 220, a selection from -30 to 90 is filled from 20
  // to 90. One scrolled wholly out of view has no width left and is skipped below.
  double x1 = std::max(position_x(selection_start()), inner_left());
  double x2 = std::min(position_x(selection_end()), inner_left() + inner_width());
  double y1 = std::max(top, inner_top()), y2 = std::min(top + th, inner_top() + inner_height());
  if (x2 <= x1 || y2 <= y1) return;
  r.fill_rect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), caret_colour, selection_alpha);
}

void InputBox::draw_text_surface() {
  if (!surface_ || !surface_->valid()) return;
  Renderer& r = app().r();
  r.set_target(surface_.get());
  // Cleared to the text's own colour, fully transparent, so that the anti-aliased edges of the
  // letters keep that colour and only their opacity blends with the screen. The selected letters
  // need no second pass: the selection-text colour is the text colour, drawn over the selection.
  r.clear(text_colour, 0);
  float th = r.text_height(text_font, measure_sample);
  float ty = static_cast<float>((inner_height() - th) / 2);
  // Inside the surface 0 is the field's inner left edge, so the scroll alone shifts the text, and
  // the surface's bounds cut off what sticks out.
  float tx = static_cast<float>(-scroll);
  r.draw_text(text, tx, ty, text_font, HAlign::left, VAlign::top, text_colour, text_alpha);
  r.set_target(nullptr);
  r.draw_surface(*surface_, static_cast<float>(inner_left()), static_cast<float>(inner_top()), 1);
}

void InputBox::draw_caret(double caret_x_limit) {
  if (!active) return;
  bool sel = has_selection();
  if (!((!sel && caret_shown) || (sel && handles_enabled))) return;
  Renderer& r = app().r();
  double th = r.text_height(text_font, measure_sample);
  double top = inner_top() + (inner_height() - th) / 2, bottom = top + th;
  // Leaves room for the caret's own width, so that after the last letter it still fits: a field
  // from 20 to 220 with a caret 2 wide stops it at 218.
  double lo = inner_left(), hi = inner_left() + inner_width() - caret_width;
  if (caret_x_limit >= 0) hi = std::min(hi, caret_x_limit);
  // The inner maximum keeps the range valid when `caret_x_limit` lies left of the field, as
  // std::clamp needs its lower bound not to exceed the upper.
  auto clampx = [&](double v) { return std::clamp(v, lo, std::max(lo, hi)); };
  float w = static_cast<float>(caret_width);
  if (!sel) {
    double cx = clampx(position_x(selection_anchor));
    r.line(static_cast<float>(cx + caret_width / 2), static_cast<float>(top),
           static_cast<float>(cx + caret_width / 2), static_cast<float>(bottom), w, caret_colour,
           caret_alpha);
    return;
  }
  double lx = clampx(position_x(selection_start())), rx = clampx(position_x(selection_end()));
  double ext = handles_enabled ? handle_offset : 0;
  r.line(static_cast<float>(lx), static_cast<float>(top - ext), static_cast<float>(lx),
         static_cast<float>(bottom), w, caret_colour, caret_alpha);
  r.line(static_cast<float>(rx), static_cast<float>(top), static_cast<float>(rx),
         static_cast<float>(bottom + ext), w, caret_colour, caret_alpha);
  if (handles_enabled) {
    int d = std::max(2, static_cast<int>(2 * handle_radius));
    if (ImageRef h = app().icon("handle", d, d)) {
      h->centre_origin();
      r.draw_image(*h, static_cast<float>(lx), static_cast<float>(top - ext), 1, 1, 0, caret_colour,
                   caret_alpha);
      r.draw_image(*h, static_cast<float>(rx), static_cast<float>(bottom + ext), 1, 1, 0,
                   caret_colour, caret_alpha);
    }
  }
}

void InputBox::draw_menu() {
  // Kept off the screen while a handle is dragged, though it stays open and returns on release.
  if (!menu_open || !menu_ready_ || handle_dragged[0] || handle_dragged[1]) return;
  Renderer& r = app().r();
  const Colour back = make_colour(50, 50, 50);
  float x1 = static_cast<float>(menu_x1), y1 = static_cast<float>(menu_y1);
  float x2 = static_cast<float>(menu_x2), y2 = static_cast<float>(menu_y2);
  r.fill_round_rect(x1, y1, x2, y2, 8, back, 0.95f);
  if (ImageRef arrow = app().icon("menu_arrow", 32, 16)) {
    // The origin is the middle of the 32-pixel width and 2 pixels down, so the arrow overlaps the
    // menu's bottom edge instead of leaving a gap.
    arrow->origin_x = 16, arrow->origin_y = 2;
    r.draw_image(*arrow, static_cast<float>(menu_arrow_x), y2, 1, 1, 0, back, 0.95f);
  }
  ::Font f = menu_font(height);
  bool first = true;
  for (int i = 0; i < menu_items; ++i) {
    if (!menu_visible[i]) continue;
    float ix = static_cast<float>(menu_item_x[i]), iw = static_cast<float>(menu_item_w[i]);
    if (i == hovered_menu_item) r.fill_rect(ix, y1, ix + iw, y2, c_white, 0.1f);
    if (!first)
      r.line(ix, y1, ix, y2, static_cast<float>(menu_separator_width), c_white,
             static_cast<float>(menu_separator_alpha));
    first = false;
    r.draw_text(menu_labels[i], ix + iw / 2, (y1 + y2) / 2, f, HAlign::centre, VAlign::middle,
                c_white, 1);
  }
}

// The limits move the area without cutting its height. An area from 93 to 137 for a field at y =
// 100, with a bottom limit of 130, moves to 86 to 130; a top limit of 90 then moves it to 90 to
// 134. The top limit is applied last and so wins, and a bottom limit of 0 means none.
LayoutRect InputBox::touch_area() const {
  LayoutRect t = LayoutRect{x, y, width, height}.grown_to(0, min_touch());
  if (touch_bottom_limit > 0 && t.bottom() > touch_bottom_limit)
    t.y = std::max(y, touch_bottom_limit) - t.h;
  if (t.y < touch_top_limit) t.y = touch_top_limit;
  return t;
}

void InputBox::report_layout(LayoutReport& report) const {
  report.add({layout_name,
              LayoutKind::field,
              password_field ? "" : text,
              {x, y, width, height},
              touch_area()});
  if (text.empty() || password_field) return;
  Renderer& r = app().r();
  double th = r.text_height(text_font, measure_sample);
  // The text's rectangle starts left of the field when scrolled and may be wider than it, so it is
  // reported under a clip, which is cleared again so that it does not cut later entries.
  report.set_clip({inner_left(), inner_top(), inner_width(), inner_height()});
  report.text(text, {inner_left() - scroll, inner_top() + (inner_height() - th) / 2,
                     r.text_width(text_font, text), th});
  report.clear_clip();
}

// Back to front: the selection lies under the letters, and the menu comes last so that nothing of
// the field covers it.
void InputBox::draw() {
  draw_box();
  draw_selection();
  draw_text_surface();
  draw_caret();
  draw_menu();
}
