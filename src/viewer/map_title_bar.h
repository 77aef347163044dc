#pragma once
#include <string>

#include "../core/world.h"
#include "../platform/renderer.h"

// The map screen's title bar, which is also the page's slide position: it slides the page in,
// shows the title and the date the map was last opened, lets the page be dragged off from the
// left edge and answers the BACK key.
class MapTitleBar : public Component {
 public:
  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  // Timers: the slide-in; the slide back or away after an edge drag; the title font once the
  // banner is measured; the page arrived; the page slid away (the map screen closes).
  static constexpr int slide_in_timer = 0, settle_timer = 1, title_font_timer = 4,
                       arrived_timer = 5, slid_away_timer = 6;
  void destroyed() override;

  // The page's offset from rest: W + 3 off screen to the right, 0 at rest.
  double page_offset = 0;
  double bg_a = 0;
  Colour bg_col = c_white;
  Colour bg_border_col = c_grey;
  int border_width = 3;

  std::string map_title, original_text;
  int set_title = 0;
  Font title_font;
  double title_x = 0;

  std::string last_opened_label = "Last opened on ";
  std::string last_opened_date;
  Font date_font;
  double date_x = 20, date_y = 0;

  int hold = 0;
  int can_hold = 0;
  int pressed_back = 0;

  // Reads the date line again from the catalogue row on screen.
  void reload_date();

 private:
  // Fits the title into the bar, once per change of the title, the room or the font.
  void fit_title();
  void edge_drag();
  void back_key();

  // The title, room and font of the last fitting, and the title it showed.
  struct FittedTitle {
    std::string text;
    double limit = -1;
    Font font;
    std::string shown;
  } fitted_;
};
