#include "notes_editor.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../dialogs/dialog.h"
#include "../dialogs/show_dialog.h"
#include "../platform/text_units.h"
#include "../viewer/map_bar_icon.h"
#include "../viewer/map_view.h"
#include "../viewer/viewer_state.h"
#include "notes_button.h"
#include "notes_state.h"

namespace {

// Side of one square of the paper texture, doubled on wide screens.
constexpr int paper_tile = 256;

// Layout 12, return key 0, appearance 0, no capitals, predictive text on; the return key is
// enabled from the start and types a line break.
KeyboardOptions notes_keyboard() {
  KeyboardOptions o;
  o.type = 12;
  o.return_type = 0;
  o.appearance = 0;
  o.capitalisation = 0;
  o.predictive = 1;
  o.return_disabled_until_input = 0;
  o.return_inserts_break = 1;
  return o;
}

double bar_bottom() { return app().screen.status_bar_h + app().screen.banner_height; }

int units(const std::string& s) { return static_cast<int>(text_units::count(s)); }

// A fade step of a tenth, kept on whole tenths so that ten steps land exactly on 0 or 1.
double step_tenth(double v, double by) {
  return std::clamp(std::round((v + by) * 10) / 10, 0.0, 1.0);
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

std::string notes_stored_form(const std::string& value) {
  std::string s = value;
  replace_all(s, "\n", app().state<NotesState>().notes_newline);
  return s;
}

std::string notes_from_cell(const Cell& cell) {
  if (cell_is_number(cell)) return cell_number(cell) == 0 ? "" : cell_text(cell);
  std::string s = cell_text(cell);
  replace_all(s, app().state<NotesState>().notes_newline, "\n");
  return s;
}

void NotesEditor::create() {
  App& a = app();
  Renderer& r = a.r();
  x = layout_unit_w(5);
  y = bar_bottom() + layout_unit_h(10);
  width = a.screen.w - 2 * layout_unit_w(5);
  height = full_height();
  font = a.state<NotesState>().notes_font;
  line_height = 1.2 * r.text_height(font, "M");
  button_font = ::font(1, size_unit_w(15), "Clear", 1);
  button_y = bar_bottom() + layout_unit_h(5);
  cursor_height = r.text_height(button_font, "M") + 2;
  if (landscape()) {
    // The buttons' row, then the text a spacing below it, on a screen short for the portrait
    // shares.
    double button_h = r.text_height(button_font, "Clear");
    button_y = bar_bottom() + size_unit_h(1) + button_h / 2;
    y = std::round(button_y + button_h / 2 + size_unit_h(1.5));
    height = full_height();
  }
  double emoji_scale = a.device() == DeviceKind::ios ? 0.75 : 1;
  glyphs_ = std::make_unique<RendererGlyphs>(r, font, emoji_scale, text_colour);

  int row = a.map_screen.row;
  if (row >= 0 && row < a.tables.catalogue.height()) {
    const Cell& cell = a.tables.catalogue.get(col::notes, row);
    log_line("Notes grid text value: " + cell_text(cell));
    value = notes_from_cell(cell);
  }
  refresh_text();
  arm(fade_timer, 1);
  arm(check_timer, 10);
  arm(save_timer, save_delay);
}

double NotesEditor::full_height() const {
  if (landscape()) return app().screen.h - y - size_unit_h(2);
  return app().screen.h - bar_bottom() - layout_unit_h(20);
}

void NotesEditor::timer(int n) {
  App& a = app();
  switch (n) {
    case check_timer: can_check = 1; break;
    case save_timer:
      save_notes();
      log_line("saved");
      break;
    case fade_timer: fade_step(); break;
    case close_timer:
      if (a.keyboard.visible) a.keyboard.hide();
      a.world.destroy(this);  // the removal saves
      break;
    case clear_timer:
      log_line("Clear notes");
      can_click = 1;
      value.clear();
      active = 0;
      refresh_text();
      // The emptied notes are saved like any other change, so that a crash cannot bring back
      // what the user chose to delete.
      arm(save_timer, save_delay);
      break;
  }
}

void NotesEditor::fade_step() {
  App& a = app();
  if (fade == "in") {
    textbox_alpha = step_tenth(textbox_alpha, 0.1);
    background_black_alpha = step_tenth(background_black_alpha, 0.1);
    if (textbox_alpha < 1) return arm(fade_timer, 1);
    // The notes may have been closed at once while fading in; the icon then stays closed.
    if (a.state<ViewerState>().notes_open == 1)
      if (auto* icon = a.world.find<NotesButton>()) icon->can = 0;
    return;
  }
  textbox_alpha = step_tenth(textbox_alpha, -0.1);
  background_black_alpha = step_tenth(background_black_alpha, -0.1);
  if (textbox_alpha > 0) return arm(fade_timer, 1);
  if (auto* icon = a.world.find<NotesButton>()) {
    icon->can = 1;
    icon->col = c_grey;
  }
  if (auto* map = a.world.find<MapView>()) map->can_pinch = 1;
  a.state<ViewerState>().notes_open = 0;
  a.input_gate.free = 1;
  a.world.destroy(this);
}

void NotesEditor::close_with_fade() {
  set_active(false);
  app().keyboard.hide();
  active = 0;
  fade = "out";
  can_check = 0;
  arm(fade_timer, 1);
}

void NotesEditor::destroyed() {
  save_notes();
  text_image_.reset();
}

void NotesEditor::save_notes() {
  App& a = app();
  int row = a.map_screen.row;
  if (row < 0 || row >= a.tables.catalogue.height()) return;
  save_catalogue_cell(col::notes, row, notes_stored_form(value));
}

void NotesEditor::on_answer(const std::string&, const std::string& answer) {
  left_selected = 0;
  if (answer.empty())
    can_click = 1;
  else
    arm(clear_timer, 1);
}

// The text area.

void NotesEditor::refresh_text() {
  bool show_placeholder = value.empty() && !active;
  layout = layout_notes(show_placeholder ? placeholder : value, width - 2 * padding_h, *glyphs_);
  number_of_lines = layout.number_of_lines();
  number_of_visible_lines = (height - 2 * padding_v) / line_height;
  number_of_partially_visible_lines =
      std::min(static_cast<int>(std::ceil(number_of_visible_lines)), number_of_lines);
  refresh_cursor();
  refresh_view();
}

void NotesEditor::refresh_cursor() {
  CursorPlace p = cursor_place(layout, cursor_position);
  cursor_on_line = p.line;
  cursor_line_position = p.column;
}

void NotesEditor::refresh_view(bool only_validate) {
  double last_start = std::max(0.0, number_of_lines - number_of_visible_lines);
  start_at_line = std::clamp(start_at_line, 0.0, last_start);
  if (only_validate) return;
  if (active) {
    if (cursor_on_line < start_at_line)
      start_at_line = cursor_on_line;
    else if (cursor_on_line + 1 > start_at_line + number_of_visible_lines)
      start_at_line = cursor_on_line + 1 - number_of_visible_lines;
  } else {
    start_at_line = 0;
  }
  start_at_line = std::clamp(start_at_line, 0.0, last_start);
}

void NotesEditor::split_at_cursor() {
  int n = units(value);
  text_before_cursor = text_units::substr(value, 0, static_cast<std::size_t>(cursor_position));
  text_after_cursor = text_units::substr(value, static_cast<std::size_t>(cursor_position),
                                         static_cast<std::size_t>(n));
}

void NotesEditor::set_cursor_position(int position, bool force) {
  if (position == cursor_position && !force) return;
  cursor_position = position;
  cursor_blink_step = 0;
  split_at_cursor();
  app().keyboard.text = text_before_cursor;
  refresh_cursor();
}

void NotesEditor::set_active(bool on) {
  active = on ? 1 : 0;
  if (on) {
    set_cursor_position(units(value), true);
    app().keyboard.show(notes_keyboard());
  } else {
    cursor_position = 0;
  }
  refresh_text();
}

// Each frame.

void NotesEditor::update() {
  // An app in the background may be ended without a word: what was typed is saved now, not when
  // its timer would have saved it.
  if (app().input.backgrounded && armed(save_timer)) {
    disarm(save_timer);
    save_notes();
  }
  right_text = active ? "Done" : "Copy";
  fit_height();
  bool blocked = modal_layer_up();
  if (!blocked) edit_step();
  touch_text_area();
  if (!blocked) press_buttons();
  release_buttons();
  if (!blocked) back_key();
}

void NotesEditor::fit_height() {
  const KeyboardService& kb = app().keyboard;
  double full = full_height();
  if (!height_adjusted) {
    if (active && kb.height > 1) {
      height = full - kb.height;
      height_adjusted = 1;
      refresh_text();
    } else if (!active) {
      height = full;
      height_adjusted = 1;
      refresh_text();
    }
  }
  // Fitted again until the keyboard reports its height.
  if (active && height == full) height_adjusted = 0;
  if (!active && height_adjusted && !active_to_inactive) {
    if (kb.height < 1 && height != full) {
      height = full;
      height_adjusted = 0;
    }
    active_to_inactive = 1;
  }
  if (active) active_to_inactive = 0;
}

void NotesEditor::edit_step() {
  App& a = app();
  // Once something has closed the notes (the map screen, another panel), the editor takes no
  // more keys in the frame or two it still lives.
  if (!active || a.state<ViewerState>().notes_open != 1) return;
  KeyboardService& kb = a.keyboard;
  cursor_blink_step = (cursor_blink_step + 1) % 60;
  // The service's buffer is kept equal to the text in front of the cursor, so a difference on a
  // frame with a key is what the keyboard typed or deleted (a return key types a line break).
  // Others may empty the buffer without a key (the notes icon does as it goes); that is no edit.
  if (kb.key_pressed && kb.text != text_before_cursor) {
    arm(save_timer, save_delay);
    cursor_blink_step = 0;
    text_before_cursor = kb.text;
    value = text_before_cursor + text_after_cursor;
    refresh_text();
    cursor_position = units(text_before_cursor);
    refresh_cursor();
    refresh_view();
  }
  if (kb.did_hide) set_active(false);
  if (pressed && active) place_cursor_by_touch();
}

void NotesEditor::place_cursor_by_touch() {
  const Pointer& p = app().input.finger[0];
  double top = text_top(), bottom = top + height - 2 * padding_v;
  if (p.y < top) start_at_line -= 0.25;
  if (p.y > bottom) start_at_line += 0.25;
  refresh_view(true);
  double first = std::floor(start_at_line), fraction = start_at_line - first;
  int line = static_cast<int>(first) +
             static_cast<int>(std::floor((p.y + fraction * line_height - top) / line_height));
  line = std::clamp(line, 0, number_of_lines - 1);
  set_cursor_position(cursor_for_touch(layout, line, p.x - (x + padding_h)));
}

bool NotesEditor::in_text_area(double px, double py) const {
  return in_bounds(px, py, x, y, x + width, y + height);
}

void NotesEditor::touch_text_area() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (p.pressed && in_text_area(p.x, p.y) && !a.world.exists<Dialog>()) pressed = 1;
  if (!p.released) return;
  if (pressed && !active && in_text_area(p.x, p.y) && !modal_layer_up()) set_active(true);
  pressed = 0;
}

bool NotesEditor::on_button(const std::string& label, HAlign align, double anchor_x, double px,
                            double py) const {
  LayoutRect t = button_touch(label, align, anchor_x);
  return px >= t.x && px <= t.right() && py >= t.y && py <= t.bottom();
}

// The label and a little room each side, grown to a finger's size, below the title bar.
LayoutRect NotesEditor::button_touch(const std::string& label, HAlign align,
                                     double anchor_x) const {
  LayoutRect r = button_rect(label, align, anchor_x);
  LayoutRect t =
      LayoutRect::corners(r.x - size_unit_w(2), r.y, r.right() + size_unit_w(2), r.bottom())
          .grown_to(min_touch(), min_touch());
  t.y = std::max(t.y, bar_bottom());
  return t;
}

LayoutRect NotesEditor::button_rect(const std::string& label, HAlign align, double anchor_x) const {
  Renderer& r = app().r();
  double tw = r.text_width(button_font, label), th = r.text_height(button_font, label);
  double left = align == HAlign::left     ? anchor_x
                : align == HAlign::centre ? anchor_x - tw / 2
                                          : anchor_x - tw;
  return {left, button_y - th / 2, tw, th};
}

void NotesEditor::report_layout(LayoutReport& report) const {
  const App& a = app();
  if (textbox_alpha < 0.5) return;
  double screen_w = a.screen.w;
  struct Button {
    const char* name;
    const std::string& label;
    HAlign align;
    double anchor;
  };
  for (const Button& b :
       {Button{"notes-left", left_text, HAlign::left, layout_unit_w(5)},
        Button{"notes-middle", middle_text, HAlign::centre, screen_w / 2},
        Button{"notes-right", right_text, HAlign::right, screen_w - layout_unit_w(5)}}) {
    report.add({b.name, LayoutKind::button, b.label, button_rect(b.label, b.align, b.anchor),
                button_touch(b.label, b.align, b.anchor)});
  }
  // The lines of the note as they show in the text area, above the keyboard.
  double bottom = y + height;
  if (a.keyboard.visible && a.keyboard.height > 0)
    bottom = std::min(bottom, static_cast<double>(a.screen.h - a.keyboard.height));
  report.set_clip({x, y, width, std::max(0.0, bottom - y)});
  int first = static_cast<int>(std::floor(start_at_line));
  double fraction = start_at_line - first;
  double centre = y + padding_v + std::round(line_height / 2 - fraction * line_height);
  for (int line = first; line < number_of_lines && centre - line_height / 2 < bottom;
       ++line, centre += line_height) {
    std::string text;
    for (const NotesChar& c : layout.lines[line]) text += c.character;
    double w = line_width(line, static_cast<int>(layout.lines[line].size()));
    if (w > 0) report.text(text, {x + padding_h, centre - line_height / 2, w, line_height});
  }
  report.clear_clip();
}

void NotesEditor::press_buttons() {
  const Pointer& p = app().input.finger[0];
  if (!p.pressed) return;
  double screen_w = app().screen.w;
  if (on_button(left_text, HAlign::left, layout_unit_w(5), p.x, p.y) && !left_selected &&
      !value.empty() && can_click)
    press_clear();
  else if (on_button(right_text, HAlign::right, screen_w - layout_unit_w(5), p.x, p.y) &&
           !right_selected && can_click && !(right_text == "Copy" && value.empty()))
    press_right();
  else if (on_button(middle_text, HAlign::centre, screen_w / 2, p.x, p.y) && !middle_selected &&
           can_click)
    press_paste();
}

void NotesEditor::release_buttons() {
  App& a = app();
  if (!a.input.finger[0].released) return;
  if (!a.world.exists<Dialog>()) left_selected = right_selected = 0;
  if (middle_selected) {
    middle_selected = 0;
    can_click = 1;
  }
}

void NotesEditor::press_clear() {
  App& a = app();
  left_selected = 1;
  can_click = 0;
  active = 0;  // the cursor stays where it was
  if (a.keyboard.visible) a.keyboard.hide();
  arm(save_timer, 1);
  show_dialog("question", "Clear Notes", "Are you sure you want to delete these notes?", "",
              "notes-clear-button", "", "right", "No", "Yes");
}

void NotesEditor::press_right() {
  App& a = app();
  right_selected = 1;
  can_click = 0;
  if (right_text == "Done") {
    active = 0;
    height_adjusted = 0;
    set_active(false);
    a.keyboard.hide();
    right_text = "Copy";
  } else {
    a.sys().clipboard_set(value);
    show_dialog("message", "Copied", "Notes copied to clipboard.", "", "notes-copy", "", "none", "",
                "");
  }
  can_click = 1;
}

void NotesEditor::press_paste() {
  ComponentId self = id();
  app().sys().clipboard_read([self](const std::string& clip) {
    if (auto* editor = app().world.get<NotesEditor>(self)) editor->paste_text(clip);
  });
}

void NotesEditor::paste_text(const std::string& clip) {
  App& a = app();
  if (clip.empty()) return;
  // Not editing, the cursor is nowhere: the clipboard goes at the end. While editing it goes at
  // the cursor, also when that is the very start.
  if (!active) {
    value += clip;
  } else {
    int at = std::min(cursor_position, units(value));
    std::string before = text_units::substr(value, 0, static_cast<std::size_t>(at)) + clip;
    value = before + text_units::substr(value, static_cast<std::size_t>(at),
                                        static_cast<std::size_t>(units(value)));
    cursor_position = units(before);
  }
  split_at_cursor();
  a.keyboard.text = text_before_cursor;
  middle_selected = 1;
  can_click = 0;
  refresh_text();
  // A paste is a change like a typed one: it reaches the store 30 frames later.
  arm(save_timer, save_delay);
}

void NotesEditor::back_key() {
  App& a = app();
  if (!a.input.back_pressed) return;
  if (active) {
    // The system closes the keyboard on BACK; the height is fitted again. Only Android has such
    // a key: the desktop's Backspace, which also counts as BACK, keeps deleting while editing.
    height_adjusted = 0;
    if (a.device() == DeviceKind::android) {
      a.keyboard.hide();
      set_active(false);
    }
  } else if (can_check) {
    fade = "out";
    can_check = 0;
    arm(fade_timer, 1);
  }
}

// Drawing.

void NotesEditor::draw() {
  draw_paper();
  // Drawn under a dialog too, so that the text shows as it is then (no cursor once editing ended).
  render_text_image();
  if (text_image_ && text_image_->valid())
    app().r().draw_surface(*text_image_, static_cast<float>(x), static_cast<float>(y),
                           static_cast<float>(background_black_alpha));
  draw_buttons();
}

void NotesEditor::draw_paper() {
  App& a = app();
  if (background_black_alpha <= 0) return;
  int tile = a.screen.w > 999 ? 2 * paper_tile : paper_tile;
  if (!paper_) paper_ = a.icon("paper", tile, tile);
  if (!paper_) return;
  Renderer& r = a.r();
  float pw = static_cast<float>(paper_->width()), ph = static_cast<float>(paper_->height());
  for (double ty = bar_bottom() + 2; ty < a.screen.h; ty += tile)
    for (double tx = 0; tx < a.screen.w; tx += tile)
      r.draw_image_part(*paper_, 0, 0, pw, ph, static_cast<float>(tx), static_cast<float>(ty),
                        static_cast<float>(tile), static_cast<float>(tile), c_white,
                        static_cast<float>(background_black_alpha));
}

void NotesEditor::render_text_image() {
  Renderer& r = app().r();
  int w = std::max(1, static_cast<int>(std::ceil(width)));
  int h = std::max(1, static_cast<int>(std::ceil(height)));
  if (!text_image_ || !text_image_->valid() || text_image_->width() != w ||
      text_image_->height() != h)
    text_image_ = r.create_surface(w, h);
  if (!text_image_ || !text_image_->valid()) return;

  Surface* previous = r.target();
  r.set_target(text_image_.get());
  r.clear(c_white, 0);
  Colour ink = value.empty() && !active ? placeholder_colour : text_colour;
  int first = static_cast<int>(std::floor(start_at_line));
  double fraction = start_at_line - first;
  double centre = padding_v + std::round(line_height / 2 - fraction * line_height);
  bool cursor_shown = active && cursor_blink_step < cursor_blink_delay;
  // Every line that reaches into the image, the one cut at the bottom included.
  for (int line = first; line < number_of_lines && centre - line_height / 2 < h;
       ++line, centre += line_height) {
    float cy = static_cast<float>(centre);
    double cx = padding_h;
    for (const NotesChar& c : layout.lines[line]) {
      if (c.char_sprite) {
        float s = static_cast<float>(glyphs_->emoji_scale());
        r.draw_image(*c.char_sprite, static_cast<float>(cx + c.char_width / 2), cy, s, s, 0,
                     c_white, 1);
      } else if (c.char_width > 0) {
        r.draw_text(c.character, static_cast<float>(cx), cy, font, HAlign::left, VAlign::middle,
                    ink, 1);
      }
      cx += c.char_width;
    }
    if (cursor_shown && line == cursor_on_line) {
      float x1 = static_cast<float>(padding_h + line_width(line, cursor_line_position));
      float half = static_cast<float>(cursor_height / 2);
      r.fill_rect(x1, cy - half, x1 + static_cast<float>(cursor_width), cy + half, bar_icon_blue,
                  1);
    }
  }
  r.set_target(previous);
}

void NotesEditor::draw_buttons() {
  App& a = app();
  if (textbox_alpha <= 0) return;
  Renderer& r = a.r();
  float alpha = static_cast<float>(textbox_alpha), by = static_cast<float>(button_y);
  auto colour = [](int selected) { return selected ? bar_icon_blue : c_grey; };
  r.draw_text(left_text, static_cast<float>(layout_unit_w(5)), by, button_font, HAlign::left,
              VAlign::middle, colour(left_selected), alpha);
  r.draw_text(middle_text, static_cast<float>(a.screen.w / 2.0), by, button_font, HAlign::centre,
              VAlign::middle, colour(middle_selected), alpha);
  r.draw_text(right_text, static_cast<float>(a.screen.w - layout_unit_w(5)), by, button_font,
              HAlign::right, VAlign::middle, colour(right_selected), alpha);
}
