#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <typeinfo>

#include "annotations/do_not_call_panel.h"
#include "annotations/notes_editor.h"
#include "core/integer_prompt.h"
#include "diagnostics/log_viewer.h"
#include "dialogs/show_dialog.h"
#include "harness.h"
#include "library/last_used_map_banner.h"
#include "library/library_grid.h"
#include "library/search_bar.h"
#include "library/search_field.h"
#include "online/download_link_field.h"
#include "online/pack_download_screen.h"
#include "online/pack_updater.h"
#include "settings/pin_screen.h"
#include "settings/settings_sheet.h"
#include "viewer/map_images.h"
#include "viewer/map_view.h"

// Every component is drawn with the screen it belongs to: a screen laid over another covers all
// of that screen's parts. From the top the drawing order is: the drawn keyboard and status bar,
// the dialog's field, the dialog, the PIN screen, the debug panel with its log viewer, the settings
// panel, the full screens (the download screen), the map screen's parts, the library.

namespace {

using Layer = DrawLayer;

const char* layer_name(Layer l) {
  switch (l) {
    case Layer::library: return "library";
    case Layer::map_screen: return "map screen";
    case Layer::screens: return "screens";
    case Layer::settings: return "settings";
    case Layer::pin: return "PIN";
    case Layer::dialog: return "dialog";
    case Layer::dialog_field: return "dialog field";
    case Layer::system: return "system";
  }
  return "?";
}

// Each component kind and the screen it belongs to; no layer for one that never draws.
const std::map<std::string, std::optional<Layer>> kinds = {
    {"LibraryGrid", Layer::library},
    {"LastUsedMapBanner", Layer::library},
    {"Inbox", Layer::library},
    {"SearchBar", Layer::library},
    {"SearchField", Layer::library},
    {"MapView", Layer::map_screen},
    {"MapTitleBar", Layer::map_screen},
    {"MapBackButton", Layer::map_screen},
    {"NotesButton", Layer::map_screen},
    {"Painting", Layer::map_screen},
    {"DoNotCallPanel", Layer::map_screen},
    {"NotesEditor", Layer::map_screen},
    {"ScreenCapture", Layer::map_screen},
    {"PackDownloadScreen", Layer::screens},
    {"DownloadLinkField", Layer::screens},
    {"PackUpdater", Layer::screens},
    {"SettingsSheet", Layer::settings},
    {"DebugPanel", Layer::settings},
    {"LogViewer", Layer::settings},
    {"PinScreen", Layer::pin},
    {"Dialog", Layer::dialog},
    {"IntegerPrompt", Layer::dialog},
    {"DialogField", Layer::dialog_field},
    {"PhoneKeyboard", Layer::system},
    {"DesktopStatusBar", Layer::system},
    {"StartUp", std::nullopt},
    {"StoreSaver", std::nullopt},
};

std::string kind_of(const Component& c) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(c).name();
  std::free(name);
  return out;
}

// The depth of every kind seen alive during a run, by kind.
struct Seen {
  std::map<std::string, int> depths;
  void collect(App& a) {
    for (Component* c : a.world.all<Component>()) depths.emplace(kind_of(*c), c->depth);
  }
};

TEST(DepthOrder, TheScreensFollowTheDrawingOrder) {
  // From the back: each screen's first depth lies behind the next screen's.
  const int backs[] = {depth::library, depth::map_view, depth::screens,      depth::settings,
                       depth::pin,     depth::dialog,   depth::dialog_field, depth::keyboard};
  for (std::size_t i = 0; i + 1 < std::size(backs); ++i) EXPECT_GT(backs[i], backs[i + 1]) << i;
  for (std::size_t i = 0; i < std::size(backs); ++i)
    EXPECT_EQ(draw_layer_of(backs[i]), static_cast<Layer>(i)) << i;
  // The parts of a screen stay in their screen.
  EXPECT_EQ(draw_layer_of(depth::search_field), Layer::library);
  EXPECT_EQ(draw_layer_of(depth::capture), Layer::map_screen);
  EXPECT_EQ(draw_layer_of(depth::screen_field), Layer::screens);
  EXPECT_EQ(draw_layer_of(depth::status_bar), Layer::system);
}

TEST(DepthOrder, EveryComponentKindHasTheDepthOfItsScreen) {
  Seen seen;
  {
    // The desktop: library, search, a map opened and closed, the download screen, dialogs.
    AppHarness h;
    App& a = h.app();
    h.frames(3);
    seen.collect(a);
    auto* bar = a.world.find<SearchBar>();
    h.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
    h.type("town");
    seen.collect(a);
    auto* lib = a.world.find<LibraryGrid>();
    auto b = lib->box_place(0, 0);
    h.tap(static_cast<float>(b.cx), static_cast<float>(b.cy));
    h.frames(40);
    seen.collect(a);
    h.back();
    for (int i = 0; i < 10; ++i) {
      h.frames(1);
      seen.collect(a);
    }
    h.frames(60);
    show_dialog("input", "Enter Password", "This URL requires a password:");
    h.frames(3);
    seen.collect(a);
    ask_integer("How many?", 3, [](int) {});
    // Seen now: the PIN screen below closes the prompt, as it closes the debug panel.
    seen.collect(a);
    a.world.create<LastUsedMapBanner>("Town 1");
    a.world.create<DoNotCallPanel>();
    a.world.create<NotesEditor>();
    a.world.create<PackDownloadScreen>();
    a.world.create<DownloadLinkField>(10, 10, 200, 40);
    a.world.create<PackUpdater>();
    a.world.create<SettingsSheet>();
    a.world.create<PinScreen>();
    a.world.create<LogViewer>();
    h.frames(1);
    seen.collect(a);
  }
  {
    HarnessOptions o;
    o.device = DeviceKind::android;
    AppHarness h(o);
    h.frames(3);
    seen.collect(h.app());
  }
  for (auto& [kind, d] : seen.depths) {
    auto it = kinds.find(kind);
    if (it == kinds.end()) {
      ADD_FAILURE() << kind << " (depth " << d << ") is missing from the table of kinds";
      continue;
    }
    if (!it->second) continue;
    EXPECT_STREQ(layer_name(draw_layer_of(d)), layer_name(*it->second))
        << kind << " has depth " << d;
  }
  for (auto& [kind, layer] : kinds)
    EXPECT_TRUE(seen.depths.count(kind)) << kind << " never came up in the run";
}

// The search field belongs to the library: an open map covers its text and its clear button.
TEST(DepthOrder, AnOpenMapCoversTheSearchText) {
  auto open_map_shot = [](bool with_search, std::vector<Rgba>& out, int& x1, int& y1, int& x2,
                          int& y2) {
    AppHarness h;
    App& a = h.app();
    h.frames(3);
    auto* bar = a.world.find<SearchBar>();
    auto* lib = a.world.find<LibraryGrid>();
    if (with_search) {
      h.tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
      h.type("town");
      h.frames(2);
      auto* field = a.world.find<SearchField>();
      ASSERT_NE(field, nullptr);
      // The field's whole box with its clear button.
      x1 = static_cast<int>(field->x), y1 = static_cast<int>(field->y);
      x2 = static_cast<int>(field->clear_x + field->clear_size / 2);
      y2 = static_cast<int>(field->y + field->height);
    }
    auto b = lib->box_place(0, 0);
    h.tap(static_cast<float>(b.cx), static_cast<float>(b.cy));
    ASSERT_TRUE(h.frames_until([&] {
      auto* m = a.world.find<MapView>();
      return m && m->image_settled() && m->can_pinch;
    }));
    // Zoomed in, so that the map itself lies under the field.
    for (int i = 0; i < 4; ++i) h.wheel(1);
    h.frames(30);
    // The zoomed view's tiles too, every one of them, so that both runs draw the same pixels: a
    // decode may end between two of the requests the view makes.
    ASSERT_TRUE(h.frames_until([&] {
      auto* m = a.world.find<MapView>();
      const MapPicture* p = m->images().find(a.map_screen.row);
      if (!m->image_settled() || !p || m->images().tiles().busy()) return false;
      return MapTiles::wanted_reduction(*p, m->view().scale) == 0 ||
             m->images().tiles().covers(*p, m->view());
    }));
    h.frames(2);
    ASSERT_EQ(a.map_screen.open, 1);
    ASSERT_EQ(with_search, a.world.exists<SearchField>());
    out.clear();
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) out.push_back(h.pixel(x, y));
  };
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<Rgba> searched, plain;
  open_map_shot(true, searched, x1, y1, x2, y2);
  ASSERT_GT(x2 - x1, 50);
  open_map_shot(false, plain, x1, y1, x2, y2);
  ASSERT_EQ(searched.size(), plain.size());
  int differing = 0;
  for (std::size_t i = 0; i < plain.size(); ++i)
    if (searched[i].r != plain[i].r || searched[i].g != plain[i].g || searched[i].b != plain[i].b)
      ++differing;
  // The field's text and clear button change hundreds of pixels. The map's own drawing is not
  // always the same to the last pixel between two runs on a loaded machine, so a handful is left.
  EXPECT_LE(differing, 8) << "pixels of the search field drawn over the map";
}

}  // namespace
