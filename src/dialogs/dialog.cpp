/*
 * Draws a modal dialog, sizes it to the space the keyboard leaves and turns presses into answers.
 * Creation closes the shared input gate and arms two timers, one for the fade-in and one for the
 * set-up that reads the style. From then on update() fits the box, scrolls the body and lets a
 * button handler read the finger, in that order. A handler first calls close(), then passes the
 * answer to run_dialog_action or reports a dismissal. The fade-out reopens the gate, unless
 * something else needs it shut, and destroys the dialog. `y` is shared with DialogField, which
 * also writes it on its own frames.
 */
#include "dialog.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "../core/dialog_route.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "dialog_action.h"
#include "dialog_field.h"

namespace {
// Sizes of the dialog art as drawn in the SVG files; only their proportions matter.
constexpr double art_width = 600, art_body_height = 300, art_tall_height = 420,
                 art_button_height = 90;
constexpr double dim_target = 0.6;  // the screen behind is dimmed to this much black
constexpr Colour label_blue = make_colour(21, 126, 251);
constexpr Colour label_red = make_colour(250, 0, 0);
constexpr Colour held_grey = make_colour(192, 192, 192);
constexpr Colour line_grey = make_colour(188, 188, 188);
constexpr Colour outline_grey = make_colour(210, 210, 210);
const char* body_sample = "The quick brown fox jumps over";  // 30 characters

// Opacities rise and fall by a tenth a frame, in exact tenths, so that ten steps reach 1 and the
// comparisons hold.
double step_tenth(double v, int sign, double limit) {
  // Rounding to whole tenths stops error building up: 0.3 rising gives round(3 + 1) / 10 = 0.4,
  // and the result is capped at the limit.
  double next = std::round(v * 10 + sign) / 10;
  return sign > 0 ? std::min(next, limit) : std::max(next, limit);
}

// Dialogs that are fading out or waiting under the PIN lock count too.
bool other_dialog_exists(const Dialog* self) {
  for (auto* d : app().world.all<Dialog>())
    if (d != self) return true;
  return false;
}
}  // namespace

// The style is not known yet, so this first layout is for the normal body; set_up_style() lays out
// again for an input dialog.
void Dialog::create() {
  App& a = app();
  depth = depth::dialog;
  a.input_gate.free = 0;
  can_press = 0;
  alpha = 0;
  bg_alpha = 0;
  layout();
  y = keyboard_hidden_offset_y;
  arm(fade_in_timer, 1);
  arm(setup_timer, 1);
}

// A keyboard that is visible but has a height of 0 takes no room.
double Dialog::room_bottom() const {
  const App& a = app();
  return a.keyboard.visible && a.keyboard.height > 0 ? a.screen.h - a.keyboard.height : a.screen.h;
}

void Dialog::layout() {
  App& a = app();
  double screen_w = a.screen.w, screen_h = a.screen.h;
  // The room: below the status bar, above the keyboard while it shows, a small margin inside.
  double margin = std::round(0.02 * screen_h);
  double top = a.screen.status_bar_h + margin, bottom = room_bottom() - margin;
  fitted_room_bottom_ = room_bottom();
  bool tall = body == "tall";
  double units = (tall ? art_tall_height : art_body_height) + art_button_height;
  // The scale is measured on the art's own width, so that it does not depend on how large the
  // icon happens to be rasterised. A room too short for that width shrinks the dialog, down to
  // buttons a finger can still hit.
  double by_width = scale_down_to_grid(art_width, 0.65 * screen_w, 0.01);
  double by_room = scale_down_to_grid(units, std::max(0.0, bottom - top), 0.01);
  double smallest =
      std::min(by_width, scale_up_to_grid(art_button_height, min_button_height, 0.01));
  // The room may shrink the dialog only down to the scale that keeps the buttons 36 high, which is
  // about 36 / 90 = 0.4. There a tall dialog needs 168 + 36 = 204, and a shorter room makes it
  // scroll. The width limit still wins over the button height.
  body_scale = std::max(std::min(by_width, by_room), smallest);
  body_width = art_width * body_scale;
  tall_height = art_tall_height * body_scale;
  body_height = tall ? tall_height : art_body_height * body_scale;
  button_height = art_button_height * body_scale;
  x = std::round((screen_w - body_width) / 2);
  // In the tall body the title is centred at 17% and the text at 45% of the height, and the field
  // runs from 70% to 90%. With a tall height of 210 the field starts at 147 and ends at 189.
  title_y = (tall ? 0.17 : 0.25) * body_height;
  text_y = (tall ? 0.45 : 0.68) * body_height;
  field_width = 0.9 * body_width;
  field_height = 0.2 * tall_height;
  field_x = screen_w / 2 - field_width / 2;
  textbox_y = 0.7 * tall_height;

  double total = body_height + button_height;
  // Both offsets use the tall height, even for a normal body. On a screen 1000 high with a tall
  // height of 300 they are 500 - 200 = 300 and 380 - 200 = 180, before the clamp to the room.
  double hidden = std::round(0.5 * screen_h - tall_height / 1.5);
  double showing = std::round(0.38 * screen_h - tall_height / 1.5);
  scrolls_ = total > bottom - top;
  if (!scrolls_) {
    // std::clamp needs its lower bound not to exceed the upper one; `scrolls_` being false
    // guarantees that here.
    keyboard_hidden_offset_y = std::clamp(hidden, top, bottom - total);
    keyboard_shown_offset_y = std::clamp(showing, top, bottom - total);
  } else {
    // The buttons stand at the bottom of the room and the body shows in the band above them,
    // with its top anywhere from the room's top (the title in view) up to where its bottom meets
    // the buttons (the field in view, for typing into).
    row_top_ = std::max(a.screen.status_bar_h, bottom - button_height);
    window_top_ = top;
    scroll_max_ = top;
    // The min keeps this at or below scroll_max_, as the clamp in drag_body() needs. With top 40,
    // row top 150 and a body 168 high, the body's top moves between -18 and 40.
    scroll_min_ = std::min(top, row_top_ - body_height);
    bool typing = tall && a.keyboard.visible;
    keyboard_hidden_offset_y = keyboard_shown_offset_y = typing ? scroll_min_ : scroll_max_;
  }

  title_font = font(0, 0.22 * art_body_height * body_scale, "", 0);
  text_font = font(1, 0.9 * body_width, body_sample, 1);
  button_font = font(0, 0.5 * button_height, "", 1);

  // The art is requested in whole pixels; drawing stretches it to the exact fractional sizes.
  int bw = static_cast<int>(std::lround(body_width));
  int half = static_cast<int>(std::lround(body_width / 2));
  int bh = static_cast<int>(std::lround(button_height));
  body_art_ = a.icon(tall ? "dialog_body_tall" : "dialog_body", bw,
                     static_cast<int>(std::lround(body_height)));
  button_art_ = a.icon("dialog_button", bw, bh);
  left_art_ = a.icon("dialog_button_left", half, bh);
  right_art_ = a.icon("dialog_button_right", half, bh);
}

// A new layout also resets the scroll position. `y` has to be chosen before place_field(), which
// derives the field's place and its touch limit from it.
void Dialog::fit_to_room() {
  if (room_bottom() == fitted_room_bottom_) return;
  layout();
  DialogField* f = field();
  y = f && f->active ? keyboard_shown_offset_y : keyboard_hidden_offset_y;
  place_field();
}

void Dialog::place_field() {
  if (DialogField* f = field()) {
    f->place(field_x, y + textbox_y, field_width, field_height);
    // The buttons' touch areas may reach up into the body: the field's stays above them.
    f->touch_bottom_limit = button_touch(x, body_width).y;
  }
}

double Dialog::body_window_top() const { return scrolls_ ? window_top_ : y; }

// `body_touch_` is decided at the press and kept after the finger lifts, so the button handlers,
// which run later in the same update, can still ignore that release.
void Dialog::drag_body() {
  const Pointer& p = app().input.finger[0];
  if (p.pressed)
    body_touch_ = scrolls_ && in_bounds(p.x, p.y, x, window_top_, x + body_width, row_top_);
  if (!scrolls_ || !body_touch_) return;
  if (p.pressed) drag_y_ = p.y;
  if (!p.down) return;
  y = std::clamp(y + (p.y - drag_y_), scroll_min_, scroll_max_);
  // Moving the reference even at a limit makes the body turn with the finger at once: at the upper
  // limit of 40, a drag 30 down and then 10 up gives 30.
  drag_y_ = p.y;
  // DialogField::each_frame() sets `y` from one of these offsets when no finger is down. Storing
  // the dragged place in both keeps the body where it was left.
  keyboard_hidden_offset_y = keyboard_shown_offset_y = y;
}

void Dialog::set_up_style() {
  if (style != "input") return;
  App& a = app();
  // The body kind must be set before layout(), and `y` before the field is created, since the
  // field takes its position from both. Button labels set earlier on an input dialog are replaced
  // here.
  body = "tall";
  layout();
  y = keyboard_hidden_offset_y;
  left_button_text = "Cancel";
  right_button_text = "Ok";
  field_id = a.world
                 .create<DialogField>(this, field_x, y + textbox_y, field_width, field_height,
                                      prefill_text)
                 ->id();
}

DialogField* Dialog::field() const { return app().world.get<DialogField>(field_id); }

void Dialog::timer(int n) {
  App& a = app();
  if (n == fade_in_timer) {
    if (closing_) return;
    alpha = step_tenth(alpha, +1, 1);
    bg_alpha = step_tenth(bg_alpha, +1, dim_target);
    if (alpha >= 1) can_press = 1;
    // The dimming is done after six steps and the dialog after ten, so the last step is the one
    // that enables the buttons.
    if (alpha < 1 || bg_alpha < dim_target) arm(fade_in_timer, 1);
  } else if (n == setup_timer) {
    set_up_style();
  } else if (n == fade_out_timer) {
    alpha = step_tenth(alpha, -1, 0);
    bg_alpha = step_tenth(bg_alpha, -1, 0);
    // Only the dialog's own opacity decides the end: the dimming reaches 0 four steps earlier.
    if (alpha > 0) {
      arm(fade_out_timer, 1);
      return;
    }
    // A dialog raised over the settings panel, the PIN screen, an update in progress or another
    // dialog leaves the input gate to them.
    if (app().navigation().settings_sheet_hidden() && !app().navigation().pin_screen_up() &&
        !a.navigation().pack_update_running() && !other_dialog_exists(this))
      a.input_gate.free = 1;
    a.world.destroy(this);
  }
}

// Clearing `can_press` allows a single answer, as update() then no longer reaches the handlers.
// The dialog itself lives on through the fade-out, so the action can still read its fields.
void Dialog::close() {
  can_press = 0;
  closing_ = true;
  left_button_pressed = right_button_pressed = main_button_pressed = 0;
  disarm(fade_in_timer);
  arm(fade_out_timer, 1);
}

bool Dialog::under_pin_lock() const { return app().navigation().pin_screen_up_after(id()); }

// Without a route a question's left button only closes the dialog, and tell_dismissed() then has
// nothing to call either.
bool Dialog::left_button_answers() const {
  if (style == "input") return true;
  const DialogRoute* r = dialog_route(action_id);
  return r && r->left_answers;
}

bool Dialog::yields_to_pin_screen() const {
  const DialogRoute* r = dialog_route(action_id);
  return r && r->yields_to_pin_screen;
}

void Dialog::tell_dismissed() const {
  if (const DialogRoute* r = dialog_route(action_id); r && r->dismissed) r->dismissed();
}

void Dialog::update() {
  // This comes before the lock test, whose early return would leave the dialog waiting instead.
  // One still fading in is closed only once its buttons count.
  if (visible && can_press == 1 && yields_to_pin_screen() && app().navigation().pin_screen_up()) {
    close();
    return;
  }
  if (under_pin_lock()) {
    // A button left marked as pressed would keep holds_button() true and block fit_to_room() after
    // the lock.
    left_button_pressed = right_button_pressed = main_button_pressed = 0;
    body_touch_ = false;
    return;
  }
  if (!holds_button()) fit_to_room();
  drag_body();
  // Fitting and scrolling go on during the fades; only the buttons wait.
  if (!visible || can_press != 1) return;
  if (is_message())
    handle_message_button();
  else
    handle_two_buttons();
}

void Dialog::handle_message_button() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  // A finger that scrolls the body answers no button, wherever it is lifted.
  if (body_touch_) {
    main_button_pressed = 0;
    return;
  }
  bool inside = in_main_button(p.x, p.y);
  // The highlight follows the finger on and off the button, and the place where it lifts decides.
  if (p.down) main_button_pressed = inside ? 1 : 0;
  if (!p.released) return;
  main_button_pressed = 0;
  if (!inside) return;
  close();
  tell_dismissed();
}

void Dialog::handle_two_buttons() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (body_touch_) {
    left_button_pressed = right_button_pressed = 0;
    return;
  }
  bool in_left = in_left_button(p.x, p.y), in_right = in_right_button(p.x, p.y);
  if (p.down) {
    left_button_pressed = in_left ? 1 : 0;
    right_button_pressed = in_right ? 1 : 0;
  }
  if (!p.released) return;
  left_button_pressed = right_button_pressed = 0;
  DialogField* f = field();
  if (in_left) {
    close();
    if (f) f->arm(DialogField::fade_out_timer, 1);
    if (left_button_answers())
      run_dialog_action(*this, action_id, "");
    else
      tell_dismissed();
  } else if (in_right) {
    close();
    // A question answers "1" and an input dialog its text, or "" if the field has gone.
    std::string value = "1";
    if (style == "input") {
      value.clear();
      if (f) {
        f->active = 0;
        value = f->text;
      }
    }
    run_dialog_action(*this, action_id, value);
    if (f) f->arm(DialogField::fade_out_timer, 1);
  }
}

bool Dialog::in_main_button(double px, double py) const {
  return button_touch(x, body_width).contains(px, py);
}
bool Dialog::in_left_button(double px, double py) const {
  return button_touch(x, body_width / 2).contains(px, py);
}
bool Dialog::in_right_button(double px, double py) const {
  return button_touch(x + body_width / 2, body_width / 2).contains(px, py);
}

// With the row at 500, buttons 36 high, a minimum touch of 48 and the room ending at 540, the area
// starts at 540 - 48 = 492. If the room ends at 800 it starts at the row and reaches 548.
LayoutRect Dialog::button_touch(double x1, double width) const {
  // Down from the row, or, where the keyboard or the screen's edge comes first, up into the body.
  double h = std::max(button_height, min_touch());
  double top = std::min(row_top(), std::max(row_top() + button_height, room_bottom()) - h);
  return {x1, top, width, h};
}

void Dialog::report_layout(LayoutReport& report) const {
  // While fading in, the dialog is reported from the fifth step on.
  if (!visible || alpha < 0.5) return;
  report.cover({x, y, body_width, button_row_top() + button_height - y}, false);
  double top = row_top();
  if (is_message()) {
    report.add({"dialog-ok",
                LayoutKind::button,
                main_button_text,
                {x, top, body_width, button_height},
                button_touch(x, body_width)});
    return;
  }
  double half = body_width / 2;
  report.add({"dialog-left",
              LayoutKind::button,
              left_button_text,
              {x, top, half, button_height},
              button_touch(x, half)});
  report.add({"dialog-right",
              LayoutKind::button,
              right_button_text,
              {x + half, top, half, button_height},
              button_touch(x + half, half)});
}

// A field that has already faded out and destroyed itself is not found by its id, so it is not
// destroyed twice.
void Dialog::destroyed() {
  // The field belongs to the dialog and never outlives it.
  if (auto* f = field()) app().world.destroy(f);
  field_id = 0;
}

void Dialog::draw_button(const ImageRef& art, double x1, double width, int held) const {
  // Without its art a button still gets its label, which draw() adds separately.
  if (!art) return;
  app().r().draw_image_part(*art, 0, 0, art->width(), art->height(), x1, row_top(), width,
                            button_height, held ? held_grey : c_white, alpha);
}

void Dialog::draw() {
  if (under_pin_lock()) return;
  App& a = app();
  Renderer& r = a.r();
  float fa = static_cast<float>(alpha);
  double screen_w = a.screen.w, cx = screen_w / 2;
  r.fill_rect(0, 0, screen_w, a.screen.h, c_black, static_cast<float>(bg_alpha));
  // A body that scrolls shows only in the band above the buttons.
  if (scrolls_)
    r.set_clip(0, static_cast<int>(std::floor(window_top_)), a.screen.w,
               static_cast<int>(std::ceil(row_top_ - std::floor(window_top_))));
  if (body_art_)
    r.draw_image_part(*body_art_, 0, 0, body_art_->width(), body_art_->height(), x, y, body_width,
                      body_height, c_white, fa);
  r.draw_text(body_title, cx, y + title_y, title_font, HAlign::centre, VAlign::middle, c_black, fa);
  r.draw_text(body_text, cx, y + text_y, text_font, HAlign::centre, VAlign::middle, c_black, fa,
              static_cast<float>(0.9 * body_width));
  // The body is still normal until the set-up has run, so no outline appears before the field
  // exists.
  if (style == "input" && body == "tall") {
    double fy = y + textbox_y;
    r.outline_rect(field_x - 4, fy - 4, field_x + field_width + 4, fy + field_height + 4,
                   outline_grey, fa);
  }
  // The button row lies below the clipped band and would be cut away if the clip stayed.
  if (scrolls_) r.clear_clip();
  double label_y = row_top() + button_height / 2;
  if (is_message()) {
    draw_button(button_art_, x, body_width, main_button_pressed);
    r.draw_text(main_button_text, cx, label_y, button_font, HAlign::centre, VAlign::middle,
                label_blue, fa);
  } else {
    draw_button(left_art_, x, body_width / 2, left_button_pressed);
    // `x` is rounded but `cx` is not, so the width is measured to the dialog's right edge. On a
    // screen 401 wide with a body of 240, x is 81 and cx 200.5, which gives 120.5.
    draw_button(right_art_, cx, x + body_width - cx, right_button_pressed);
    r.draw_text(left_button_text, cx - 0.25 * body_width, label_y, button_font, HAlign::centre,
                VAlign::middle, red_text == "left" ? label_red : label_blue, fa);
    r.draw_text(right_button_text, cx + 0.25 * body_width, label_y, button_font, HAlign::centre,
                VAlign::middle, red_text == "right" ? label_red : label_blue, fa);
    r.line(cx, row_top(), cx, row_top() + button_height - 1, 1, line_grey, fa);
  }
  r.line(x, row_top(), x + body_width - 1, row_top(), 1, line_grey, fa);
}

bool dialog_exists() { return app().world.exists<Dialog>(); }

bool answering_dialog_exists() {
  for (const Dialog* d : app().world.all<Dialog>())
    if (!d->under_pin_lock()) return true;
  return false;
}

void Dialog::on_answer(const std::string& answered, const std::string& value) {
  // The left button answers with "", so an empty value means the user declined the link.
  if (answered != "url" || value.empty() || link_url.empty()) return;
  log_line("Opening URL: " + link_url);
  if (!app().sys().open_url(link_url)) log_line("Could not open the link");
}
