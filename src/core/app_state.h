#pragma once
#include <string>

#include "../platform/colour.h"
#include "../platform/renderer.h"
#include "../platform/table.h"

// Every global the app's components share, under the names the whole app uses. `iniGlobalVars`
// gives them their initial values; the store then overrides the persisted ones.
struct AppState {
  // Build constants.
  std::string version_num = "3.4.8";
  int mainGridWidth = 11;
  int askToRateNum = 50;
  int debugController = 1;
  std::string newline_character = "\xC2\xB6";  // "¶"
  std::string PHP_validation_URL, shortcutURL, info_url, helpURL;
  // The file-sharing service's host names: share links name the web host and are fetched from
  // the download host; direct links name the direct-content host.
  std::string file_sharing_web_host = "www.dropbox.com";
  std::string file_sharing_download_host = "dl.dropbox.com";
  std::string file_sharing_direct_host = "dl.dropboxusercontent.com";
  std::string settingsEndNotes;

  // Screen metrics.
  int screen_w = 540, screen_h = 960;
  double banner_height = 0;
  double sbs = 0;
  double settingsIconPadding = 0;
  double srbrH = 50;
  Font notesFont;
  Font InputBoxFont{1, 4};

  // Storage locations ("\" separated app paths).
  std::string save_location;
  std::string maps_folder;
  std::string drawingSaveLocation;

  // Persisted settings and facts.
  int box_number_width = 8;
  int showLastOpenedDate = 1;
  int saveMapDrawings = 1;
  int canSwipeMaps = 1;
  int show_last_used_map = 1;
  int gradientView = 0;
  Colour gradientCol1 = make_colour(15, 196, 40);
  Colour gradientCol2 = make_colour(15, 196, 40);
  double gradientX1 = 0, gradientY1 = 0, gradientX2 = 0, gradientY2 = 0;
  Colour userCol_theme = make_colour(15, 196, 40);
  Colour userCol_theme_light = make_colour(146, 248, 164);
  Colour lastDrawingColUsed = make_colour(15, 196, 40);
  int secretDrawRainbow = 0;
  int mapsDownloaded = 0;
  std::string maps_downloaded_path;
  int can_display_DNC = 0;
  int mandatory_PIN = 0;
  int have_set_PIN = 0;
  KeyValueMap PIN = {{"PIN", std::string()}};
  int last_map_number = -1;
  std::string last_map_used_name;
  int times_game_started = 0;
  double updateID = 0;
  int usedJSON = 0;
  std::string urlJSON;
  std::string rateURL;

  // Tables.
  Table mapData{11, 0};
  Table mapSection{2, 0};
  Table notify_grid{6, 0};

  // Input gate and map-screen state.
  int free_to_move = 1;
  int map_out = 0;
  int boxnumber_selected = 0;
  int drawing = 0;
  int notes = 0;
  int displayingDNC = 0;
  int debug = 0;

  // Map-screen image handles.
  ImageRef map_sprite_in_use;
  ImageRef mapDisplayLeft, mapDisplayRight;
  int mapDisplayLeft_num = -1, mapDisplayRight_num = -1;
  ImageRef drawingDisplayLeft, drawingDisplayRight;

  // The on-screen keyboard's text as last seen by any text field.
  std::string lastKeyboardText;

  // The in-memory log, and how many of its oldest lines were dropped to keep it within its bound.
  std::string debugMessageList;
  long log_lines_dropped = 0;
};
