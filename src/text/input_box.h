#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/colour.h"
#include "../platform/input.h"
#include "../platform/renderer.h"

// Width in pixels of a piece of text, as the control's font draws it.
using TextMeasure = std::function<double(const std::string&)>;

// The position (in user-visible characters) whose x lies nearest `pointer_x`. `origin_x` is where
// the text starts; mode 0 answers the nearer neighbour (the left one on a tie), mode 1 the right
// one and mode -1 the left one.
int string_find_position_x(const std::string& text, double origin_x, double pointer_x, int mode,
                           const TextMeasure& measure);
int string_find_position_x(const std::string& text, double origin_x, double pointer_x, int mode,
                           Font f);

// The start and end of the run of like characters (spaces; letters and digits; anything else) at
// a position, judged by the character just before it.
std::pair<int, int> string_find_word_endpoints(const std::string& text, int position);

// Removes what a single line may not hold: line breaks, "#" (which the text drawing reads as a
// line break) and the control character 15.
std::string single_line_text(std::string text);

// The single-line text control: caret and selection, horizontal scroll, pointer, desktop keys
// and typed characters, undo and redo, an optional selection menu and drag handles. Positions
// count characters as the user sees them (an emoji or a letter with its accents is one). `x`
// and `y` are the box's top-left corner.
class InputBox : public Component, public LayoutSource {
 public:
  InputBox(double x, double y, double width, double height, std::string text = "");

  void update() override;
  void draw() override;
  void destroyed() override;
  void report_layout(LayoutReport& report) const override;
  // Where a press takes the field: the box, at least a finger's height.
  LayoutRect touch_area() const;
  // The field's name in the layout report.
  std::string layout_name = "field";
  // The highest and the lowest the touch area may reach (a bar above the field, buttons below it,
  // take their own touches); it grows the other way instead. 0: no limit.
  double touch_top_limit = 0, touch_bottom_limit = 0;

  std::string text;
  int selection_anchor = 0;
  int caret = 0;
  int active = 0;
  double width = 0, height = 0;
  double padding_x = 16, padding_y = 5;
  ::Font text_font{1, 4};
  double scroll = 0, max_scroll = 0;
  int caret_shown = 0;
  int blink_period = 24;
  int blink_countdown = 24;
  double caret_width = 3;
  int caret_dragging = 0;
  int drag_selects = 1;
  int double_tap_timer = -1, double_tap_delay = 20;
  double double_tap_x = 0;
  int hold_timer = -1, hold_delay = 40;
  double hold_x = 0;
  int password_field = 0;
  int menu_enabled = 0;
  int menu_open = 0;
  int hovered_menu_item = -1;
  int handles_enabled = 0;
  double handle_radius = 10, handle_offset = 10;
  int handle_dragged[2] = {0, 0};
  int handle_hovered[2] = {0, 0};
  std::vector<std::string> undo_history;
  std::vector<std::string> redo_history;

  // Appearance.
  Colour fill_colour = c_white;
  float fill_alpha = 1;
  Colour text_colour = c_black;
  float text_alpha = 1;
  Colour caret_colour = make_colour(21, 126, 251);
  float caret_alpha = 1;
  float selection_alpha = 0.6f;

  // Selection menu layout.
  double menu_padding = 11, menu_offset_y = 18;
  double menu_separator_width = 2, menu_separator_alpha = 0.5;
  static constexpr int menu_items = 5;
  static const char* const menu_labels[menu_items];

  // Input slots: the desktop keys of the frame and the characters typed, in order. The control
  // empties them when it uses them.
  std::vector<KeyPress> pending_keys;
  std::vector<std::string> pending_chars;

  // The per-frame pieces, in the order `update` runs them.
  void handle_pointer();
  void blink_caret();
  void apply_pending_input();
  void scroll_to_caret();
  void run_menu();
  void sanitise_text();
  void cap_history();
  // The steps after the caret blink: keys and characters, scroll, menu, sanitising, the undo cap
  // and the drawing surface.
  void run_edit_steps();

  // Edits.
  void delete_selection();
  void copy_selection();
  void paste_clipboard();
  void type_chars(const std::string& chars);
  void record_state();
  bool undo();
  bool redo();
  void restart_blink();

  // Selection menu.
  void choose_menu_items();
  void lay_out_menu();
  void find_hovered_menu_item();

  bool has_selection() const { return selection_anchor != caret; }
  int selection_start() const { return std::min(selection_anchor, caret); }
  int selection_end() const { return std::max(selection_anchor, caret); }
  int length() const;

  // Inner area, where the text is clipped.
  double inner_left() const { return x + padding_x; }
  double inner_top() const { return y + padding_y; }
  double inner_width() const { return width - 2 * padding_x; }
  double inner_height() const { return height - 2 * padding_y; }
  // Screen x of a position, with the scroll applied.
  double position_x(int p) const;
  double text_width(const std::string& s) const;

  // The menu as laid out this frame: which items show and their left edges.
  bool menu_visible[menu_items] = {};
  double menu_item_x[menu_items] = {};
  double menu_item_w[menu_items] = {};
  double menu_x1 = 0, menu_y1 = 0, menu_x2 = 0, menu_y2 = 0, menu_arrow_x = 0;

 protected:
  // Fills the input slots from the frame's input; fields fed by the keyboard service replace it.
  virtual void take_input();
  // Parts of the control outside its box (a field's clear button) where a press keeps the focus.
  virtual bool pointer_on_own_part() const { return false; }
  // Whether another text control has the focus (then this one leaves the keyboard alone).
  bool other_control_active() const;
  // Makes the clipping surface again when the platform lost it or the size changed.
  void ensure_surface();
  void draw_box();
  void draw_selection();
  void draw_text_surface();
  void draw_caret(double caret_x_limit = -1);
  void draw_menu();
  bool pointer_over_menu() const;
  // The byte offset of a position in `text`.
  std::size_t byte_at(int p) const;
  void set_both(int p) { selection_anchor = caret = p; }
  void clamp_positions();
  // Replaces units [from, to) of `text` by `chars`; returns the position just after them.
  int replace_range(int from, int to, const std::string& chars);
  void handle_key(const KeyPress& k);
  bool is_desktop() const;

  SurfaceRef surface_;
  ImageRef field_strip_;
  bool menu_ready_ = false;

 private:
  const std::vector<std::size_t>& units() const;
  mutable std::string units_text_;
  mutable std::vector<std::size_t> units_{0};
  mutable bool units_valid_ = false;
};
