#pragma once
#include <string>

#include "../platform/colour.h"
#include "../platform/renderer.h"
#include "../platform/table.h"

// Every global the app's components share, under the names the whole app uses.
// `set_initial_globals` gives them their initial values; the store then overrides the persisted
// ones.
struct AppState {
  // Build constants.
  std::string version_text = "3.4.8";
  int catalogue_columns = 11;
  int rate_prompt_launches = 50;
  int debug_panel_enabled = 1;
  std::string notes_newline = "\xC2\xB6";  // "¶"
  std::string link_validation_url, shortcuts_url, app_info_url, help_url;
  // The file-sharing service's host names: share links name the web host and are fetched from
  // the download host; direct links name the direct-content host.
  std::string file_sharing_web_host = "www.dropbox.com";
  std::string file_sharing_download_host = "dl.dropbox.com";
  std::string file_sharing_direct_host = "dl.dropboxusercontent.com";
  std::string settings_footer;

  // Screen metrics.
  int screen_w = 540, screen_h = 960;
  double banner_height = 0;
  double status_bar_h = 0;
  double settings_icon_padding = 0;
  double search_bar_h = 50;
  Font notes_font;
  Font input_box_font{1, 4};

  // Storage locations ("\" separated app paths).
  std::string save_location;
  std::string maps_folder;
  std::string drawings_folder;

  // Persisted settings and facts.
  int box_number_width = 8;
  int show_last_opened_date = 1;
  int save_map_drawings = 1;
  int can_swipe_maps = 1;
  int show_last_used_map = 1;
  int gradient_view = 0;
  Colour gradient_colour_1 = make_colour(15, 196, 40);
  Colour gradient_colour_2 = make_colour(15, 196, 40);
  double gradient_x1 = 0, gradient_y1 = 0, gradient_x2 = 0, gradient_y2 = 0;
  Colour theme_colour = make_colour(15, 196, 40);
  Colour theme_colour_light = make_colour(146, 248, 164);
  Colour last_brush_colour = make_colour(15, 196, 40);
  int rainbow_brush = 0;
  int maps_downloaded = 0;
  std::string maps_downloaded_path;
  int can_show_do_not_call = 0;
  int pin_required = 0;
  int pin_is_set = 0;
  KeyValueMap pin_record = {{"PIN", std::string()}};
  int last_map_number = -1;
  std::string last_map_used_name;
  int launch_count = 0;
  double pack_edition = 0;
  int used_descriptor = 0;
  std::string descriptor_url;
  std::string rate_url;

  // Tables.
  Table catalogue{11, 0};
  Table catalogue_sections{2, 0};
  Table inbox_notices{6, 0};

  // Input gate and map-screen state.
  int input_free = 1;
  int map_open = 0;
  int open_map_row = 0;
  int painting_on = 0;
  int notes_open = 0;
  int do_not_call_shown = 0;
  int debug_overlay = 0;

  // Map-screen image handles.
  ImageRef open_map_image;
  ImageRef left_map_image, right_map_image;
  int left_map_row = -1, right_map_row = -1;
  ImageRef left_drawing_image, right_drawing_image;

  // The on-screen keyboard's text as last seen by any text field.
  std::string last_keyboard_text;

  // The in-memory log, and how many of its oldest lines were dropped to keep it within its bound.
  std::string log_text;
  long log_lines_dropped = 0;
};
