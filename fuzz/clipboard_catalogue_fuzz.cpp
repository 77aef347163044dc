// The debug panel's "Save/Load DS_MAP" answered 1: any clipboard text offered as the catalogue of
// an installed pack. What must hold:
// - a text that is no catalogue of 11 columns with rows says so and changes nothing: the
//   catalogue in memory, the store file byte for byte, and no restart;
// - a catalogue is saved, and after the restart the app holds exactly that catalogue
//   (with every map shown, as the library starts).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/app.h"
#include "core/store.h"
#include "diagnostics/clipboard_catalogue.h"
#include "diagnostics/debug_panel.h"
#include "fuzz_app.h"
#include "fuzz_check.h"

namespace {

const char* const refused = "Save/Load DS_MAP\nThe clipboard does not hold a catalogue";
const char* const loaded = "Save/Load DS_MAP\nOverwritten data. Restarting..";

std::string last_message(App& a) {
  auto shown = a.sys().shown_messages();
  return shown.empty() ? std::string() : shown.back();
}

// The app on an installed pack's catalogue, as the store keeps it; its bytes, to go back to.
struct Baseline {
  std::string store;
  Table catalogue;
};

Baseline& baseline() {
  static Baseline b = [] {
    AppHarness& h = fuzz_app();
    store_save_key("data", "mapsDownloaded", 1.0);
    Table t(11, 2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 11; ++c) t.set(c, r, "cell " + std::to_string(c));
    store_save_table("global.ds_mapData", t);
    h.app().request_restart();
    h.frames(2);
    return Baseline{h.store_text(), h.app().tables.catalogue};
  }();
  return b;
}

void back_to_baseline() {
  AppHarness& h = fuzz_app();
  std::ofstream(h.app().store_path(), std::ios::binary | std::ios::trunc) << baseline().store;
  h.app().request_restart();
  h.frames(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AppHarness& h = fuzz_app();
  const Baseline& base = baseline();
  App& a = h.app();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto catalogue = catalogue_from_clipboard(text, a.tables.catalogue_columns);
  const std::string store_before = h.store_text();

  a.sys().clipboard_set(text);
  log_line("before the load");
  save_load_catalogue(1);
  if (!catalogue) {
    FUZZ_CHECK(last_message(a) == refused);
    h.frames(1);
    FUZZ_CHECK(a.log.text.find("before the load") != std::string::npos);
    FUZZ_CHECK(a.tables.catalogue == base.catalogue);
    FUZZ_CHECK(h.store_text() == store_before);
    return 0;
  }
  FUZZ_CHECK(catalogue->width() == 11 && catalogue->height() >= 1);
  FUZZ_CHECK(last_message(a) == loaded);
  h.frames(2);
  FUZZ_CHECK(a.log.text.find("before the load") == std::string::npos);
  // The library shows every map again when it starts.
  Table expected = *catalogue;
  for (int r = 0; r < expected.height(); ++r) expected.set(10, r, 1.0);
  FUZZ_CHECK(a.tables.catalogue == expected);
  back_to_baseline();
  FUZZ_CHECK(a.tables.catalogue == base.catalogue);
  return 0;
}
