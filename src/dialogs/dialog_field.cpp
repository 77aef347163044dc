#include "dialog_field.h"

#include <algorithm>
#include <cmath>

#include "../core/app.h"
#include "dialog.h"

DialogField::DialogField(Dialog* owner, double x_, double y_, double width_, double height_,
                         std::string prefill)
    : KeyboardTextField(x_, y_, width_, height_, std::move(prefill)),
      owner_(owner ? owner->id() : 0) {
  layout_name = "dialog-field";
  password_field = 1;
  drag_selects = 0;
  caret_shown = 1;
  font_family = 1;
  clear_restarts_blink = false;
  blink_only_active = true;
  depth = depth::dialog_field;
}

// The keyboard comes up with the dialog, so the field takes the focus with it: an inactive
// field would hide that keyboard again on its first frame.
void DialogField::create() {
  KeyboardTextField::create();
  app().keyboard.show();
  active = 1;
  set_both(length());
}

// Under the PIN lock the field waits with its dialog: it takes no keys and no touches.
void DialogField::update() {
  if (Dialog* d = live_owner(); d && d->under_pin_lock()) return;
  KeyboardTextField::update();
}

Dialog* DialogField::live_owner() const { return app().world.get<Dialog>(owner_); }

void DialogField::timer(int n) {
  if (n == fade_out_timer) {
    fading = 1;
    active = 0;
    return;
  }
  KeyboardTextField::timer(n);
}

void DialogField::each_frame() {
  App& a = app();
  if (fading) {
    alpha = std::max(0.0, alpha - 0.1);
    if (alpha <= 0) {
      a.world.destroy(this);
      return;
    }
  }
  Dialog* d = live_owner();
  if (!d) return;
  if (!a.input.finger[0].down && !a.input.finger[1].down)
    d->y = active ? d->keyboard_shown_offset_y : d->keyboard_hidden_offset_y;
  // The field follows its dialog on every frame, also while a finger scrolls the dialog's body.
  double ny = d->y + d->textbox_y;
  clear_y += ny - y;
  y = ny;
}

void DialogField::draw() {
  Dialog* d = live_owner();
  if (d && d->under_pin_lock()) return;
  if (!d || !d->scrolls()) {
    KeyboardTextField::draw();
    return;
  }
  // Cut to the part of the body the dialog shows, so that it never lies over the buttons.
  Renderer& r = app().r();
  double top = std::floor(d->body_window_top());
  r.set_clip(0, static_cast<int>(top), app().screen.w,
             static_cast<int>(std::ceil(d->button_row_top() - top)));
  KeyboardTextField::draw();
  r.clear_clip();
}

void DialogField::destroyed() {
  App& a = app();
  a.keyboard.text = "";
  a.keyboard.hide();
  KeyboardTextField::destroyed();
}

void DialogField::draw_field() {
  App& a = app();
  Renderer& r = a.r();
  draw_alpha_ = static_cast<float>(alpha);
  int n = length();
  double spacing = 1.25 * r.text_width(text_font, "L");
  int d = std::max(2, static_cast<int>(std::round(0.3 * height)));
  ImageRef dot = a.icon("dot", d, d);
  double cy = y + height / 2, left = inner_left(), right = inner_left() + inner_width();
  if (dot) {
    dot->centre_origin();
    for (int i = 0; i < n; ++i) {
      double cx = left + spacing / 2 + i * spacing;
      if (cx + d / 2.0 > right) break;
      r.draw_image(*dot, static_cast<float>(cx), static_cast<float>(cy), 1, 1, 0, c_white,
                   static_cast<float>(alpha));
    }
  }
  if (active && caret_shown) {
    double cx = std::min(left + n * spacing, right - caret_width);
    double th = r.text_height(text_font, "Wp");
    r.line(static_cast<float>(cx), static_cast<float>(cy - th / 2), static_cast<float>(cx),
           static_cast<float>(cy + th / 2), static_cast<float>(caret_width), caret_colour,
           static_cast<float>(alpha * caret_alpha));
  }
}
