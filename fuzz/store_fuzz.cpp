// The settings store "game-data.ini" as start-up reads it: any bytes as the store file, then a
// start with the library's first frame, then a second start on what the first one wrote.
// What must hold:
// - the tables have their widths and the boxes per row their range, whatever the file said;
// - a file that was not initialised, or held a table that cannot be read, is kept as a copy with
//   its exact bytes before the start replaces anything (nothing saved is lost);
// - the store the start wrote back is initialised, and the next start reads the same settings
//   from it, counts one launch more and keeps no copy: the app never finds its own store damaged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/store.h"
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "platform/key_file.h"
#include "platform/table.h"

namespace fs = std::filesystem;

namespace {

// Every setting and table the start-up reads, as one text. The inbox is left out on request:
// a start at certain launch counts adds a notice to it.
std::string persisted(const App& a, bool with_inbox) {
  std::ostringstream o;
  o << a.facts.maps_downloaded << '|' << a.facts.maps_downloaded_path << '|'
    << a.settings.box_number_width << '|' << a.settings.show_last_opened_date << '|'
    << a.settings.theme_colour << '|' << a.settings.theme_colour_light << '|'
    << a.facts.version_text << '|' << a.settings.can_show_do_not_call << '|'
    << a.settings.last_brush_colour << '|' << a.facts.rate_url << '|' << a.facts.last_map_number
    << '|' << a.settings.gradient_view << '|' << a.settings.gradient_colour_1 << '|'
    << a.settings.gradient_colour_2 << '|' << a.settings.gradient_x1 << '|'
    << a.settings.gradient_x2 << '|' << a.settings.gradient_y1 << '|' << a.settings.gradient_y2
    << '|' << a.settings.pin_required << '|' << a.settings.pin_is_set << '|'
    << map_write(a.settings.pin_record) << '|' << a.facts.used_descriptor << '|'
    << a.facts.descriptor_url << '|' << a.facts.pack_edition << '|' << a.settings.rainbow_brush
    << '|' << a.facts.last_map_used_name << '|' << table_write(a.tables.catalogue) << '|'
    << table_write(a.tables.catalogue_sections);
  if (with_inbox) o << '|' << table_write(a.tables.inbox_notices);
  return o.str();
}

std::vector<std::string> kept_copies() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fuzz_app().data_dir())) {
    std::string name = e.path().filename().string();
    if (name.rfind("game-data.ini.", 0) == 0 && e.path().extension() == ".bak")
      out.push_back(file_bytes(e.path().string()));
  }
  return out;
}

// Whether start-up must keep a copy of this store file before it writes: it has content and is
// either not initialised or holds a table that cannot be read.
bool must_keep_copy(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  auto kf = key_file_open(path);
  if (!store_is_initialised(*kf)) return true;
  for (const char* key : {"global.ds_mapData", "global.ds_mapSection", "global.notify_grid"}) {
    std::string text = kf->read_string("grids", key, "0");
    Table t;
    if (text != "0" && !text.empty() && !table_read(text, t)) return true;
  }
  return false;
}

// Everything of the run before goes first, so that nothing of it touches the file; then start-up
// runs as at a launch, and the library draws its first frames.
void stop() { fuzz_app().app().world.destroy_all(); }
void start() {
  AppHarness& h = fuzz_app();
  h.app().request_restart();
  h.frames(3);
}

bool launch_notice_count(int n) { return n == 10 || n == 50 || n == 125 || n == 250; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AppHarness& h = fuzz_app();
  App& a = h.app();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  stop();
  clear_data_folder();
  const std::string path = a.store_path();
  std::ofstream(path, std::ios::binary) << bytes;
  const bool keep = must_keep_copy(path, bytes);

  start();
  FUZZ_CHECK(a.tables.catalogue.width() == 11);
  FUZZ_CHECK(a.tables.catalogue_sections.width() == 2);
  FUZZ_CHECK(a.tables.inbox_notices.width() == 6);
  FUZZ_CHECK(a.settings.box_number_width >= 1 && a.settings.box_number_width <= 20);
  std::vector<std::string> copies = kept_copies();
  if (keep) {
    bool kept = false;
    for (const std::string& c : copies) kept = kept || c == bytes;
    FUZZ_CHECK(kept);
  }
  FUZZ_CHECK(store_is_initialised(*key_file_open(path)));

  const int launches = a.facts.launch_count;
  const bool notice_due = launch_notice_count(launches + 1);
  const std::string first = persisted(a, !notice_due);
  stop();
  start();
  const std::string second = persisted(a, !notice_due);
  if (second != first) {
    std::size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    std::fprintf(stderr, "first start read:  ...%s\nsecond start read: ...%s\n",
                 first.substr(at > 40 ? at - 40 : 0, 120).c_str(),
                 second.substr(at > 40 ? at - 40 : 0, 120).c_str());
  }
  FUZZ_CHECK(second == first);
  FUZZ_CHECK(a.facts.launch_count == launches + 1);
  FUZZ_CHECK(kept_copies().size() == copies.size());
  return 0;
}
