#include "store.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../platform/files.h"
#include "app.h"
#include "metrics.h"

namespace {

std::string file_stamp(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return "";
  auto time = std::filesystem::last_write_time(path, ec);
  return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

KeyFile& store_open() {
  App& a = app();
  std::string path = a.store_path();
  if (!a.store_cache || a.store_stamp != file_stamp(path)) {
    a.store_cache = key_file_open(path);
    a.store_stamp = file_stamp(path);
  }
  return *a.store_cache;
}

bool store_close(KeyFile& kf) {
  bool ok = kf.close();
  if (!ok) DM("Could not write the settings store");
  if (&kf == app().store_cache.get()) app().store_stamp = file_stamp(app().store_path());
  return ok;
}

void store_adopt(std::unique_ptr<KeyFile> kf) {
  app().store_cache = std::move(kf);
  app().store_stamp = file_stamp(app().store_path());
}

void ini_saveKey(const std::string& section, const std::string& key, const Cell& value) {
  KeyFile& kf = store_open();
  if (auto* d = std::get_if<double>(&value))
    kf.write_real(section, key, *d);
  else
    kf.write_string(section, key, std::get<std::string>(value));
  store_close(kf);
}

void store_save_table(const std::string& key, const Table& t) {
  KeyFile& kf = store_open();
  kf.write_string("grids", key, table_write(t));
  store_close(kf);
}

bool store_is_initialised(const KeyFile& kf) { return kf.read_real("data", store_marker, 0) == 1; }

void store_keep_damaged_copy(const std::string& why) {
  std::string path = app().store_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0) return;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  std::string copy = path + "." + stamp + ".bak";
  for (int n = 1; std::filesystem::exists(copy, ec); ++n)
    copy = path + "." + stamp + "-" + std::to_string(n) + ".bak";
  std::filesystem::copy_file(path, copy, ec);
  DM(ec ? "Could not keep a copy of the settings store (" + why + "): " + ec.message()
        : "Settings store " + why + "; kept a copy as " + copy);
}

void store_write_first_run(KeyFile& kf) {
  App& a = app();
  Colour theme = make_colour(15, 196, 40);
  kf.write_real("data", store_marker, 1);
  kf.write_real("data", "created", 1);
  kf.write_real("data", "mapsDownloaded", 0);
  kf.write_real("data", "downloaded_maps_number", 0);
  kf.write_string("data", "downloaded_maps_path", a.save_location);
  kf.write_real("data", "section_num", 0);
  kf.write_real("data", "times_game_started", 0);
  kf.write_real("data", "my_app_id", std::rand() % 10001);
  kf.write_real("data", "secretMapsSectionRow", -1);
  kf.write_real("data", "secretMapsInfoFirstRow", -1);
  kf.write_real("data", "box_number_width", 8);
  kf.write_real("data", "showLastOpenedDate", 1);
  kf.write_real("data", "global.userCol_theme", theme);
  kf.write_real("data", "global.userCol_theme_light", make_colour(146, 248, 164));
  kf.write_string("data", "game_version", a.version_num);
  kf.write_real("data", "can_display_DNC", 0);
  kf.write_real("data", "global.lastDrawingColUsed", theme);
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  kf.write_real("data", "day_update_checked", t.tm_mday);
  kf.write_string("data", "global.rateURL", "");
  kf.write_real("data", "last_map_number", -1);
  kf.write_real("data", "gradientView", 0);
  kf.write_real("data", "gradientCol1", theme);
  kf.write_real("data", "gradientCol2", theme);
  kf.write_real("data", "gradientX1", rmW(65));
  kf.write_real("data", "gradientX2", rmW(66.66));
  kf.write_real("data", "gradientY1", rmH(66.14));
  kf.write_real("data", "gradientY2", rmH(66.14));
  kf.write_real("data", "mandatory_PIN", 0);
  kf.write_real("data", "have_set_PIN", 0);
  kf.write_string("data", "PIN", map_write(KeyValueMap{{"PIN", std::string()}}));
  kf.write_real("data", "saveMapDrawings", 1);
  kf.write_real("data", "canSwipeMaps", 1);
  kf.write_real("data", "usedJSON", 0);
  kf.write_string("data", "urlJSON", "");
  kf.write_real("data", "updateID", 0);

  kf.write_real("msg", "secretDrawRainbow", 0);
  kf.write_real("msg", "checked_0", -1);
  kf.write_real("msg", "show_last_used_map", 1);
  kf.write_string("msg", "last_map_used_name", "");

  kf.write_string("grids", "global.ds_mapData", table_write(Table(a.mainGridWidth, 0)));
  kf.write_string("grids", "global.ds_mapSection", table_write(Table(2, 0)));
  kf.write_string("grids", "global.notify_grid", table_write(Table(6, 0)));
}

namespace {

int read_int(const KeyFile& kf, const char* section, const char* key, int def) {
  return static_cast<int>(std::lround(kf.read_real(section, key, def)));
}

// A stored table that is missing leaves the table empty; one that cannot be read is reported and
// the store is copied aside first, so that the next save cannot cost the user that text.
void read_table(const KeyFile& kf, const char* key, Table& t, bool& damaged) {
  std::string text = kf.read_string("grids", key, "0");
  if (text == "0" || text.empty()) {
    t.resize(t.width(), 0);
    return;
  }
  Table read;
  if (table_read(text, read)) {
    int width = t.width();
    t = std::move(read);
    if (t.width() != width) t.resize(width, t.height());
    return;
  }
  DM(std::string("The stored table ") + key + " could not be read; it starts empty");
  damaged = true;
  t.resize(t.width(), 0);
}

}  // namespace

void store_read_all(KeyFile& kf) {
  App& a = app();
  a.mapsDownloaded = read_int(kf, "data", "mapsDownloaded", 0);
  a.maps_downloaded_path = kf.read_string("data", "downloaded_maps_path", "");
  a.box_number_width = std::clamp(read_int(kf, "data", "box_number_width", 8), 1, 20);
  a.showLastOpenedDate = read_int(kf, "data", "showLastOpenedDate", 1);
  a.userCol_theme = read_int(kf, "data", "global.userCol_theme", make_colour(0, 166, 21));
  a.userCol_theme_light =
      read_int(kf, "data", "global.userCol_theme_light", make_colour(35, 225, 58));
  a.version_num = kf.read_string("data", "game_version", a.version_num);
  a.can_display_DNC = read_int(kf, "data", "can_display_DNC", 0);
  a.lastDrawingColUsed = read_int(kf, "data", "global.lastDrawingColUsed", 128);
  (void)kf.read_real("data", "day_update_checked", -1);
  a.rateURL = kf.read_string("data", "global.rateURL", "");
  a.last_map_number = read_int(kf, "data", "last_map_number", -1);
  a.gradientView = read_int(kf, "data", "gradientView", 0);
  a.gradientCol1 = read_int(kf, "data", "gradientCol1", 0);
  a.gradientCol2 = read_int(kf, "data", "gradientCol2", 0);
  a.gradientX1 = kf.read_real("data", "gradientX1", 0);
  a.gradientX2 = kf.read_real("data", "gradientX2", 0);
  a.gradientY1 = kf.read_real("data", "gradientY1", 0);
  a.gradientY2 = kf.read_real("data", "gradientY2", 0);
  a.mandatory_PIN = read_int(kf, "data", "mandatory_PIN", 0);
  a.have_set_PIN = read_int(kf, "data", "have_set_PIN", 0);
  KeyValueMap pin;
  if (map_read(kf.read_string("data", "PIN", ""), pin)) a.PIN = pin;
  a.usedJSON = read_int(kf, "data", "usedJSON", 0);
  a.urlJSON = kf.read_string("data", "urlJSON", "");
  a.updateID = read_int(kf, "data", "updateID", 0);
  a.secretDrawRainbow = read_int(kf, "msg", "secretDrawRainbow", 0);
  a.last_map_used_name = kf.read_string("msg", "last_map_used_name", "");

  bool damaged = false;
  read_table(kf, "global.ds_mapData", a.mapData, damaged);
  read_table(kf, "global.ds_mapSection", a.mapSection, damaged);
  read_table(kf, "global.notify_grid", a.notify_grid, damaged);
  if (damaged) store_keep_damaged_copy("held a table that could not be read");

  a.times_game_started = read_int(kf, "data", "times_game_started", 0) + 1;
  kf.write_real("data", "times_game_started", a.times_game_started);
  if (!kf.close()) DM("Could not write the settings store");
}
