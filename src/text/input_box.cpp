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

std::string inputbox_sanitise_text(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || c == '#' || c == '\x0f') continue;
    out += c;
  }
  return out;
}

InputBox::InputBox(double x_, double y_, double width, double height, std::string text)
    : Text(std::move(text)), Width(width), Height(height) {
  x = x_, y = y_;
  History0.push_back(Text);
  Font = app().state<TextState>().input_box_font;
  int len = length();
  CursorPosition = CursorSecondaryPosition = len;
}

void InputBox::destroyed() {
  History0.clear();
  History1.clear();
  surface_.reset();
}

const std::vector<std::size_t>& InputBox::units() const {
  if (!units_valid_ || units_text_ != Text) {
    units_text_ = Text;
    units_ = text_units::boundaries(Text);
    units_valid_ = true;
  }
  return units_;
}

int InputBox::length() const { return static_cast<int>(units().size()) - 1; }

std::size_t InputBox::byte_at(int p) const {
  const auto& b = units();
  return b[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(p, 0)), 0, b.size() - 1)];
}

double InputBox::text_width(const std::string& s) const {
  return s.empty() ? 0.0 : static_cast<double>(app().r().text_width(Font, s));
}

double InputBox::position_x(int p) const {
  return inner_left() + text_width(Text.substr(0, byte_at(p))) - Scroll;
}

bool InputBox::other_control_active() const {
  for (InputBox* b : app().world.all<InputBox>())
    if (b != this && b->Active) return true;
  return false;
}

bool InputBox::is_desktop() const { return app().device() == DeviceKind::desktop; }

void InputBox::clamp_positions() {
  int n = length();
  CursorPosition = std::clamp(CursorPosition, 0, n);
  CursorSecondaryPosition = std::clamp(CursorSecondaryPosition, 0, n);
}

int InputBox::replace_range(int from, int to, const std::string& chars) {
  std::size_t b1 = byte_at(from), b2 = byte_at(to);
  Text.replace(b1, b2 - b1, chars);
  // Count the units up to the end of the inserted bytes; a combining mark may merge with the
  // character before it, so the count is taken on the new text.
  std::size_t end_byte = b1 + chars.size();
  const auto& b = units();
  int p = 0;
  while (p + 1 < static_cast<int>(b.size()) && b[p + 1] <= end_byte) ++p;
  return p;
}

void InputBox::inputbox_restart_blink() {
  CursorAlarm = CursorFlashSpeed;
  CursorFlash = 1;
}

// An edit that left the text as it was adds no state, so that undo never spends a press on
// nothing, and keeps what redo can bring back.
void InputBox::inputbox_record() {
  if (!History0.empty() && History0.back() == Text) return;
  History0.push_back(Text);
  History1.clear();
}

bool InputBox::inputbox_undo() {
  // A text the owner wrote directly becomes a state of its own, so undo can come back to it.
  if (History0.empty() || History0.back() != Text) History0.push_back(Text);
  if (History0.size() <= 1) return false;
  History1.push_back(History0.back());
  History0.pop_back();
  Text = History0.back();
  clamp_positions();
  return true;
}

bool InputBox::inputbox_redo() {
  if (History1.empty()) return false;
  std::string t = History1.back();
  History1.pop_back();
  History0.push_back(t);
  Text = t;
  clamp_positions();
  return true;
}

void InputBox::inputbox_delete_selection() {
  if (!has_selection()) return;
  int s = selection_start();
  replace_range(s, selection_end(), "");
  set_both(s);
}

void InputBox::inputbox_copy() {
  if (!has_selection()) return;
  app().sys().clipboard_set(text_units::substr(Text, selection_start(), selection_end()));
}

void InputBox::inputbox_paste() {
  std::string clip = inputbox_sanitise_text(app().sys().clipboard_get());
  set_both(replace_range(CursorPosition, CursorPosition, clip));
}

void InputBox::inputbox_type(const std::string& chars) {
  std::string clean = inputbox_sanitise_text(chars);
  if (clean.empty()) return;
  inputbox_delete_selection();
  set_both(replace_range(CursorPosition, CursorPosition, clean));
  inputbox_record();
  inputbox_restart_blink();
}

void InputBox::take_input() {
  PendingKeys.clear();
  PendingChars.clear();
  if (is_desktop()) PendingKeys = app().input.keys;
  for (auto& s : app().keyboard.strokes)
    if (s.kind == KeyStroke::Kind::text) PendingChars.push_back(s.chars);
}

void InputBox::update() {
  take_input();
  inputbox_mouse_interaction();
  inputbox_cursor_flash();
  inputbox_edit_steps();
}

void InputBox::inputbox_edit_steps() {
  inputbox_keyboard_input();
  inputbox_scroll();
  inputbox_select_menu_step();
  inputbox_sanitise();
  inputbox_history_cap();
  ensure_surface();
}

// ---------------------------------------------------------------------------------------------
// Pointer.

bool InputBox::pointer_over_menu() const {
  if (!SelectMenu || !menu_ready_) return false;
  const Pointer& p = app().input.finger[0];
  return in_bounds(p.x, p.y, menu_x1, menu_y1, menu_x2, menu_y2 + 16);
}

void InputBox::inputbox_mouse_interaction() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  double th = a.r().text_height(Font, measure_sample);
  double line_top = inner_top() + (inner_height() - th) / 2, line_bottom = line_top + th;

  // 1. Handles under the pointer.
  CursorHandleHover[0] = CursorHandleHover[1] = 0;
  if (has_selection() && CursorHandles) {
    double lx = position_x(selection_start()), rx = position_x(selection_end());
    double ly = line_top - CursorHandleOffset, ry = line_bottom + CursorHandleOffset;
    CursorHandleHover[0] = std::hypot(p.x - lx, p.y - ly) < CursorHandleRadius;
    CursorHandleHover[1] = std::hypot(p.x - rx, p.y - ry) < CursorHandleRadius;
  }
  bool over_handle = CursorHandleHover[0] || CursorHandleHover[1];

  // 2. and 3. Presses.
  LayoutRect t = touch_area();
  bool inside = t.contains(p.x, p.y);
  if (inside || pointer_over_menu() || (p.pressed && over_handle)) {
    if (p.pressed && (inside || over_handle)) {
      if (!Active) {
        if (!a.keyboard.visible) a.keyboard.show(KeyboardOptions{0, 0, 0, 1, 0});
        Active = 1;
        PendingKeys.clear();
        PendingChars.clear();
        if (PasswordField && !Text.empty()) set_both(length());
      }
      if (!PasswordField) {
        HoldDownTimer = HoldDownDelay;
        HoldDownX = p.x;
        if (over_handle) {
          CursorHandleDrag[0] = CursorHandleHover[0];
          CursorHandleDrag[1] = CursorHandleHover[1];
        } else {
          CursorDrag = 1;
          set_both(string_find_position_x(Text, inner_left(), p.x + Scroll, 0, Font));
          SelectMenu = 0;
          inputbox_restart_blink();
          // A second press counts as a double tap only where the first one was.
          if (DoubleClickTimer < 0 || p.x != DoubleClickX) {
            DoubleClickTimer = DoubleClickDelay;
            DoubleClickX = p.x;
          } else {
            auto [s, e] = string_find_word_endpoints(Text, CursorPosition);
            CursorPosition = s;
            CursorSecondaryPosition = e;
            CursorDrag = 0;
            if (SelectMenuEnabled) SelectMenu = 1;
            DoubleClickTimer = -1;
          }
        }
      }
    }
  } else if (p.pressed && !pointer_on_own_part()) {
    // Only the control that had the focus gives the keyboard up, so a press into another field
    // does not close the keyboard that field is about to use.
    if (Active && a.keyboard.visible && !other_control_active()) a.keyboard.hide();
    Active = 0;
    SelectMenu = 0;
  }

  // 4. Hold.
  if (HoldDownTimer >= 0) {
    if (p.down && p.x == HoldDownX) {
      if (HoldDownTimer == 0) {
        if (SelectMenuEnabled) SelectMenu = 1;
        HoldDownTimer = -1;
      }
    } else {
      HoldDownTimer = -1;
    }
  }

  // 5. Drag.
  if (CursorDrag) {
    if (p.down) {
      int pos = string_find_position_x(Text, inner_left(), p.x + Scroll, 0, Font);
      if (pos != CursorSecondaryPosition || (!CursorDragSelect && pos != CursorPosition)) {
        CursorSecondaryPosition = pos;
        if (!CursorDragSelect) CursorPosition = pos;
        inputbox_restart_blink();
      }
    } else {
      CursorDrag = 0;
    }
  }

  // 6. Handle drag: each end keeps at least one character from the other.
  if (CursorHandleDrag[0] || CursorHandleDrag[1]) {
    if (p.down && has_selection()) {
      int pos = string_find_position_x(Text, inner_left(), p.x + Scroll, 0, Font);
      int& left =
          CursorPosition <= CursorSecondaryPosition ? CursorPosition : CursorSecondaryPosition;
      int& right = &left == &CursorPosition ? CursorSecondaryPosition : CursorPosition;
      if (CursorHandleDrag[0]) left = std::clamp(pos, 0, right - 1);
      if (CursorHandleDrag[1]) right = std::clamp(pos, left + 1, length());
    } else {
      CursorHandleDrag[0] = CursorHandleDrag[1] = 0;
    }
  }

  // 7. Timers.
  if (DoubleClickTimer >= 0) {
    if (p.x != DoubleClickX)
      DoubleClickTimer = -1;
    else
      --DoubleClickTimer;
  }
  if (HoldDownTimer > 0) --HoldDownTimer;

  // 8.
  if (!Active) set_both(0);
}

void InputBox::inputbox_cursor_flash() {
  if (--CursorAlarm <= 0) {
    CursorFlash = !CursorFlash;
    CursorAlarm = CursorFlashSpeed;
  }
}

// ---------------------------------------------------------------------------------------------
// Keys and typed characters.

void InputBox::inputbox_keyboard_input() {
  if (!Active) {
    PendingKeys.clear();
    PendingChars.clear();
    return;
  }
  if (is_desktop()) {
    for (const KeyPress& k : PendingKeys) handle_key(k);
  }
  PendingKeys.clear();
  // Characters no key of the frame took (text typed without a key event: an input method, a
  // script, the phone keyboard).
  for (const std::string& c : PendingChars) inputbox_type(c);
  PendingChars.clear();
}

void InputBox::handle_key(const KeyPress& k) {
  const std::string& name = k.name;
  bool neither = !k.ctrl && !k.shift;
  int len = length();
  auto record_blink = [&] {
    inputbox_record();
    inputbox_restart_blink();
  };
  if (name == "home") {
    set_both(0);
    inputbox_restart_blink();
    return;
  }
  if (name == "end") {
    set_both(len);
    inputbox_restart_blink();
    return;
  }
  if (name == "left") {
    if (neither && has_selection())
      set_both(selection_start());
    else if (k.ctrl)
      set_both(string_find_word_endpoints(Text, CursorPosition).first);
    else if (k.shift)
      CursorSecondaryPosition = std::max(0, CursorSecondaryPosition - 1);
    else
      set_both(std::max(0, CursorSecondaryPosition - 1));
    inputbox_restart_blink();
    return;
  }
  if (name == "right") {
    if (neither && has_selection())
      set_both(selection_end());
    else if (k.ctrl)
      set_both(string_find_word_endpoints(Text, std::min(CursorPosition + 1, len)).second);
    else if (k.shift)
      CursorSecondaryPosition = std::min(len, CursorSecondaryPosition + 1);
    else
      set_both(std::min(len, CursorSecondaryPosition + 1));
    inputbox_restart_blink();
    return;
  }
  if (name == "backspace") {
    if (has_selection()) {
      inputbox_delete_selection();
    } else if (k.ctrl) {
      int s = string_find_word_endpoints(Text, CursorSecondaryPosition).first;
      replace_range(s, CursorSecondaryPosition, "");
      set_both(s);
    } else if (CursorPosition > 0) {
      replace_range(CursorPosition - 1, CursorPosition, "");
      set_both(CursorPosition - 1);
    }
    record_blink();
    return;
  }
  if (name == "delete") {
    if (has_selection()) {
      inputbox_delete_selection();
    } else if (k.ctrl) {
      int e = string_find_word_endpoints(Text, CursorSecondaryPosition).second;
      replace_range(CursorSecondaryPosition, e, "");
    } else if (CursorPosition < len) {
      replace_range(CursorPosition, CursorPosition + 1, "");
    }
    record_blink();
    return;
  }
  if (name == "return") {
    if (has_selection()) inputbox_delete_selection();
    return;
  }
  // The shortcuts; one whose condition fails falls through to typing. With both modifiers held
  // the letters are typed.
  if (k.ctrl && !k.shift && name.size() == 1) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    switch (c) {
      case 'a':
        CursorPosition = 0;
        CursorSecondaryPosition = len;
        inputbox_record();
        return;
      case 'c':
        if (has_selection()) {
          inputbox_copy();
          inputbox_restart_blink();
          return;
        }
        break;
      case 'v':
        if (app().sys().clipboard_has_text() && !app().sys().clipboard_get().empty()) {
          inputbox_delete_selection();
          inputbox_paste();
          record_blink();
          return;
        }
        break;
      case 'x':
        if (has_selection()) {
          inputbox_copy();
          inputbox_delete_selection();
          record_blink();
          return;
        }
        break;
      case 'z':
        if (History0.size() > 1 || (!History0.empty() && History0.back() != Text)) {
          if (inputbox_undo()) inputbox_restart_blink();
          return;
        }
        break;
      case 'y':
        if (!History1.empty()) {
          inputbox_redo();
          return;
        }
        break;
      default: break;
    }
  }
  if (!PendingChars.empty()) {
    std::string c = PendingChars.front();
    PendingChars.erase(PendingChars.begin());
    inputbox_type(c);
  }
}

// ---------------------------------------------------------------------------------------------
// Scroll, menu, sanitising, history.

void InputBox::inputbox_scroll() {
  double tw = text_width(Text), iw = inner_width();
  if (tw > iw) {
    ScrollMaximum = tw - iw;
  } else {
    ScrollMaximum = 0;
    Scroll = 0;
  }
  if (ScrollMaximum != 0) {
    double cx = position_x(CursorSecondaryPosition);
    if (cx < inner_left())
      Scroll -= inner_left() - cx;
    else if (cx > inner_left() + iw)
      Scroll += cx - (inner_left() + iw);
    Scroll = std::clamp(Scroll, 0.0, ScrollMaximum);
  }
}

void InputBox::inputbox_select_menu_update() {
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

void InputBox::inputbox_select_menu_update_dimensions() {
  Renderer& r = app().r();
  ::Font f = menu_font(Height);
  double total = 0;
  for (int i = 0; i < menu_items; ++i) {
    menu_item_w[i] = menu_visible[i] ? r.text_width(f, menu_labels[i]) + 2 * SelectMenuPadding : 0;
    total += menu_item_w[i];
  }
  double h = r.text_height(f, measure_sample) + 2 * SelectMenuPadding;
  menu_arrow_x = std::round((position_x(CursorPosition) + position_x(CursorSecondaryPosition)) / 2);
  menu_x1 = menu_arrow_x - total / 2;
  menu_x2 = menu_x1 + total;
  menu_y2 = inner_top() - SelectMenuOffsetY;
  menu_y1 = menu_y2 - h;
  double left = menu_x1;
  for (int i = 0; i < menu_items; ++i) {
    menu_item_x[i] = left;
    left += menu_item_w[i];
  }
  menu_ready_ = true;
}

void InputBox::inputbox_select_menu_hover() {
  const Pointer& p = app().input.finger[0];
  SelectMenuSelected = -1;
  if (!in_bounds(p.x, p.y, menu_x1, menu_y1, menu_x2, menu_y2)) return;
  for (int i = 0; i < menu_items; ++i)
    if (menu_visible[i] && p.x >= menu_item_x[i] && p.x < menu_item_x[i] + menu_item_w[i])
      SelectMenuSelected = i;
}

void InputBox::inputbox_select_menu_step() {
  if (!SelectMenu) {
    menu_ready_ = false;
    return;
  }
  if (Text.empty()) {
    SelectMenu = 0;
    menu_ready_ = false;
    return;
  }
  inputbox_select_menu_update();
  inputbox_select_menu_update_dimensions();
  inputbox_select_menu_hover();
  if (!app().input.finger[0].pressed || SelectMenuSelected < 0) return;
  switch (SelectMenuSelected) {
    case 0: {
      auto [s, e] = string_find_word_endpoints(Text, CursorPosition);
      CursorPosition = s;
      CursorSecondaryPosition = e;
      CursorDrag = 0;
      break;
    }
    case 1:
      CursorPosition = 0;
      CursorSecondaryPosition = length();
      break;
    case 2:
      if (has_selection()) {
        inputbox_copy();
        inputbox_restart_blink();
      }
      SelectMenu = 0;
      break;
    case 3:
      if (app().sys().clipboard_has_text() && !app().sys().clipboard_get().empty()) {
        inputbox_delete_selection();
        inputbox_paste();
        inputbox_record();
        inputbox_restart_blink();
      }
      SelectMenu = 0;
      break;
    case 4:
      if (has_selection()) {
        inputbox_copy();
        inputbox_delete_selection();
        inputbox_record();
        inputbox_restart_blink();
      }
      SelectMenu = 0;
      break;
    default: break;
  }
}

void InputBox::inputbox_sanitise() {
  if (Text.find_first_of("\r\n#\x0f") != std::string::npos) Text = inputbox_sanitise_text(Text);
  clamp_positions();
}

void InputBox::inputbox_history_cap() {
  if (History0.size() > 30 || History1.size() > 30) {
    History0.clear();
    History1.clear();
    History0.push_back(Text);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void InputBox::ensure_surface() {
  int w = std::max(1, static_cast<int>(std::ceil(inner_width())));
  int h = std::max(1, static_cast<int>(std::ceil(inner_height())));
  if (!surface_ || !surface_->valid() || surface_->width() != w || surface_->height() != h)
    surface_ = app().r().create_surface(w, h);
}

void InputBox::draw_box() {
  if (fill_alpha <= 0) return;
  if (!field_strip_) field_strip_ = app().icon("field_box", 80, 16);
  if (field_strip_)
    draw_rectangle_sprite(x, y, Width, Height, *field_strip_, fill_colour, fill_alpha);
}

void InputBox::draw_selection() {
  if (!Active || !has_selection()) return;
  Renderer& r = app().r();
  // Straight onto the screen, under the text and cut to the inner area: drawn into the text's
  // surface, its opacity would be kept in the surface and applied a second time when the surface
  // is drawn.
  double th = r.text_height(Font, measure_sample);
  double top = inner_top() + (inner_height() - th) / 2;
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
  float th = r.text_height(Font, measure_sample);
  float ty = static_cast<float>((inner_height() - th) / 2);
  float tx = static_cast<float>(-Scroll);
  r.draw_text(Text, tx, ty, Font, HAlign::left, VAlign::top, text_colour, text_alpha);
  r.set_target(nullptr);
  r.draw_surface(*surface_, static_cast<float>(inner_left()), static_cast<float>(inner_top()), 1);
}

void InputBox::draw_caret(double caret_x_limit) {
  if (!Active) return;
  bool sel = has_selection();
  if (!((!sel && CursorFlash) || (sel && CursorHandles))) return;
  Renderer& r = app().r();
  double th = r.text_height(Font, measure_sample);
  double top = inner_top() + (inner_height() - th) / 2, bottom = top + th;
  double lo = inner_left(), hi = inner_left() + inner_width() - CursorWidth;
  if (caret_x_limit >= 0) hi = std::min(hi, caret_x_limit);
  auto clampx = [&](double v) { return std::clamp(v, lo, std::max(lo, hi)); };
  float w = static_cast<float>(CursorWidth);
  if (!sel) {
    double cx = clampx(position_x(CursorPosition));
    r.line(static_cast<float>(cx + CursorWidth / 2), static_cast<float>(top),
           static_cast<float>(cx + CursorWidth / 2), static_cast<float>(bottom), w, caret_colour,
           caret_alpha);
    return;
  }
  double lx = clampx(position_x(selection_start())), rx = clampx(position_x(selection_end()));
  double ext = CursorHandles ? CursorHandleOffset : 0;
  r.line(static_cast<float>(lx), static_cast<float>(top - ext), static_cast<float>(lx),
         static_cast<float>(bottom), w, caret_colour, caret_alpha);
  r.line(static_cast<float>(rx), static_cast<float>(top), static_cast<float>(rx),
         static_cast<float>(bottom + ext), w, caret_colour, caret_alpha);
  if (CursorHandles) {
    int d = std::max(2, static_cast<int>(2 * CursorHandleRadius));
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
  if (!SelectMenu || !menu_ready_ || CursorHandleDrag[0] || CursorHandleDrag[1]) return;
  Renderer& r = app().r();
  const Colour back = make_colour(50, 50, 50);
  float x1 = static_cast<float>(menu_x1), y1 = static_cast<float>(menu_y1);
  float x2 = static_cast<float>(menu_x2), y2 = static_cast<float>(menu_y2);
  r.fill_round_rect(x1, y1, x2, y2, 8, back, 0.95f);
  if (ImageRef arrow = app().icon("menu_arrow", 32, 16)) {
    arrow->origin_x = 16, arrow->origin_y = 2;
    r.draw_image(*arrow, static_cast<float>(menu_arrow_x), y2, 1, 1, 0, back, 0.95f);
  }
  ::Font f = menu_font(Height);
  bool first = true;
  for (int i = 0; i < menu_items; ++i) {
    if (!menu_visible[i]) continue;
    float ix = static_cast<float>(menu_item_x[i]), iw = static_cast<float>(menu_item_w[i]);
    if (i == SelectMenuSelected) r.fill_rect(ix, y1, ix + iw, y2, c_white, 0.1f);
    if (!first)
      r.line(ix, y1, ix, y2, static_cast<float>(SelectMenuSeperatorWidth), c_white,
             static_cast<float>(SelectMenuSeperatorAlpha));
    first = false;
    r.draw_text(menu_labels[i], ix + iw / 2, (y1 + y2) / 2, f, HAlign::centre, VAlign::middle,
                c_white, 1);
  }
}

LayoutRect InputBox::touch_area() const {
  LayoutRect t = LayoutRect{x, y, Width, Height}.grown_to(0, min_touch());
  if (touch_bottom_limit > 0 && t.bottom() > touch_bottom_limit)
    t.y = std::max(y, touch_bottom_limit) - t.h;
  if (t.y < touch_top_limit) t.y = touch_top_limit;
  return t;
}

void InputBox::report_layout(LayoutReport& report) const {
  report.add({layout_name,
              LayoutKind::field,
              PasswordField ? "" : Text,
              {x, y, Width, Height},
              touch_area()});
  if (Text.empty() || PasswordField) return;
  Renderer& r = app().r();
  double th = r.text_height(Font, measure_sample);
  report.set_clip({inner_left(), inner_top(), inner_width(), inner_height()});
  report.text(Text, {inner_left() - Scroll, inner_top() + (inner_height() - th) / 2,
                     r.text_width(Font, Text), th});
  report.clear_clip();
}

void InputBox::draw() {
  draw_box();
  draw_selection();
  draw_text_surface();
  draw_caret();
  draw_menu();
}
