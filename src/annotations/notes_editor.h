#pragma once
#include <memory>
#include <string>

#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/renderer.h"
#include "../platform/table.h"
#include "notes_glyphs.h"
#include "notes_layout.h"

// The notes editor of the map screen: a panel over the map with a multi-line text area bound to
// the on-screen keyboard service and the buttons "Clear", "Paste" and "Copy" ("Done" while the
// keyboard is up). The keyboard service edits the text in front of the cursor; the editor keeps
// the rest, lays the text out in lines, draws it with its cursor and places the cursor by touch.
// The notes live in column 2 of the map's catalogue row and are saved 30 frames after the last
// change and whenever the editor goes.
class NotesEditor : public Component, public LayoutSource {
 public:
  NotesEditor() { depth = depth::map_panels; }
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;
  void report_layout(LayoutReport& report) const override;
  // Where a button's label is drawn.
  LayoutRect button_rect(const std::string& label, HAlign align, double anchor_x) const;
  LayoutRect button_touch(const std::string& label, HAlign align, double anchor_x) const;

  // Timers: BACK may close the editor; save; fade step; close at once, saving (armed by the
  // Do-Not-Call and paint icons and by closing the map screen); empty the notes (after "Clear
  // Notes" was confirmed).
  static constexpr int check_timer = 0, save_timer = 2, fade_timer = 3, close_timer = 4,
                       clear_timer = 5;
  // Frames between the last change and its save.
  static constexpr int save_delay = 30;

  // The answer to "Clear Notes" ("notes-clear-button").
  void on_answer(const std::string& action_id, const std::string& value);

  // Ends editing and fades the editor out (the notes icon pressed again).
  void close_with_fade();

  // The text-area operations.
  void refresh_text();
  void refresh_cursor();
  void refresh_view(bool only_validate = false);
  void set_cursor_position(int position, bool force = false);
  void set_active(bool on);
  double line_width(int line, int n) const { return layout.line_width(line, n); }
  void save_notes();
  double full_height() const;
  // The text's top edge on the screen.
  double text_top() const { return y + padding_v; }

  std::string value;
  int cursor_position = 0;
  std::string text_before_cursor, text_after_cursor;
  int active = 0;
  int pressed = 0;
  double width = 0, height = 0;
  double padding_v = 10, padding_h = 0;
  Font font;
  double line_height = 1;
  Colour text_colour = make_colour(64, 64, 64);
  Colour placeholder_colour = make_colour(192, 192, 192);
  std::string placeholder = "Notes...";
  double cursor_height = 0;
  int cursor_width = 3;
  int cursor_blink_step = 0;
  int cursor_blink_delay = 30;

  NotesLayout layout;
  int number_of_lines = 1;
  double number_of_visible_lines = 0;
  int number_of_partially_visible_lines = 0;
  int cursor_on_line = 0, cursor_line_position = 0;
  double start_at_line = 0;

  int height_adjusted = 0, active_to_inactive = 0;
  std::string left_text = "Clear", middle_text = "Paste", right_text = "Copy";
  int left_selected = 0, middle_selected = 0, right_selected = 0;
  int can_click = 1;
  Font button_font;
  double button_y = 0;

  std::string fade = "in";
  double textbox_alpha = 0, background_black_alpha = 0;
  int can_check = 0;

 private:
  void fit_height();
  void edit_step();
  void place_cursor_by_touch();
  void touch_text_area();
  void press_buttons();
  void release_buttons();
  void press_clear();
  void press_right();
  void press_paste();
  void paste_text(const std::string& clip);
  void back_key();
  void fade_step();
  void split_at_cursor();
  bool in_text_area(double px, double py) const;
  // A button's touch area: its text's extent widened by layout_unit_w(2) at both sides and half its
  // height above and below the row.
  bool on_button(const std::string& label, HAlign align, double anchor_x, double px,
                 double py) const;

  void draw_paper();
  void render_text_image();
  void draw_buttons();

  std::unique_ptr<RendererGlyphs> glyphs_;
  SurfaceRef text_image_;
  ImageRef paper_;
};

// The notes as column 2 stores them: every line feed written as "¶".
std::string notes_stored_form(const std::string& value);
// The notes of a column-2 cell: every "¶" read as a line feed. A cell that was never written
// (the number 0) holds no notes; a text cell is the notes themselves, "0" included.
std::string notes_from_cell(const Cell& cell);
