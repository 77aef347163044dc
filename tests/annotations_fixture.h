#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotations/do_not_call_panel.h"
#include "annotations/notes_button.h"
#include "annotations/notes_editor.h"
#include "annotations/painting.h"
#include "core/catalogue.h"
#include "core/metrics.h"
#include "core/store.h"
#include "dialogs/dialog.h"
#include "harness.h"
#include "library/library_grid.h"
#include "platform/key_file.h"
#include "viewer/map_back_button.h"
#include "viewer/map_title_bar.h"
#include "viewer/map_view.h"

// The map screen with its notes editor and Do-Not-Call panel, driven the way a finger does:
// icons and buttons are tapped where they are drawn, text comes in as typed keys.
class MapScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppHarness> hp;
  AppHarness& h() { return *hp; }
  App& a() { return hp->app(); }

  void SetUp() override { launch({}); }

  // Starts the app on a fresh data folder (the demo catalogue) on the device given.
  void launch(HarnessOptions o) {
    hp.reset();
    hp = std::make_unique<AppHarness>(std::move(o));
    h().frames(3);
  }

  NotesEditor* editor() { return a().world.find<NotesEditor>(); }
  NotesButton* notes_icon() { return a().world.find<NotesButton>(); }
  DoNotCallPanel* dnc() { return a().world.find<DoNotCallPanel>(); }
  Painting* paint() { return a().world.find<Painting>(); }
  MapView* map() { return a().world.find<MapView>(); }
  MapTitleBar* bar() { return a().world.find<MapTitleBar>(); }
  double screen_w() { return a().screen.w; }
  double screen_h() { return a().screen.h; }

  void tap_on(const Component& c) { h().tap(static_cast<float>(c.x), static_cast<float>(c.y)); }

  // Taps the library box of a catalogue row and waits until the map takes gestures.
  void open_row(int row) {
    auto* l = a().world.find<LibraryGrid>();
    for (int s = 0; s < static_cast<int>(l->sections().size()); ++s) {
      const auto& sec = l->sections()[s];
      if (row < sec.first_row || row >= sec.first_row + sec.count) continue;
      auto place = l->box_place(s, row - sec.first_row);
      h().tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
      for (int i = 0; i < 120 && !(map() && map()->can_pinch && bar()->page_offset == 0); ++i)
        h().frames(1);
      h().frames(2);
      ASSERT_TRUE(map());
      ASSERT_EQ(a().map_screen.row, row);
      return;
    }
    FAIL() << "no box for row " << row;
  }

  // Opens the notes with their icon and waits for the fade-in to end.
  void open_notes() {
    tap_on(*notes_icon());
    for (int i = 0; i < 20 && !(editor() && notes_icon()->can == 0); ++i) h().frames(1);
    ASSERT_TRUE(editor());
    ASSERT_EQ(editor()->textbox_alpha, 1);
  }

  // A tap in the text area: the keyboard comes up with the cursor at the end.
  void start_editing() {
    auto* e = editor();
    h().tap(static_cast<float>(e->x + e->width / 2), static_cast<float>(e->y + e->height / 2));
    ASSERT_EQ(editor()->active, 1);
  }

  // Where a button of the editor's row is drawn.
  void tap_button(const std::string& which) {
    auto* e = editor();
    Renderer& r = a().r();
    double tw = r.text_width(e->button_font, which == "Clear"   ? e->left_text
                                             : which == "Paste" ? e->middle_text
                                                                : e->right_text);
    double bx = which == "Clear"   ? layout_unit_w(5) + tw / 2
                : which == "Paste" ? screen_w() / 2
                                   : screen_w() - layout_unit_w(5) - tw / 2;
    h().tap(static_cast<float>(bx), static_cast<float>(e->button_y));
  }

  // Presses a button of the dialog on screen once it takes presses.
  enum class Answer { left, right, main };
  void answer_dialog(Answer which) {
    auto* d = a().world.find<Dialog>();
    ASSERT_TRUE(d);
    for (int i = 0; i < 20 && !d->can_press; ++i) h().frames(1);
    ASSERT_EQ(d->can_press, 1);
    double row = d->y + d->body_height + d->button_height / 2;
    double px = which == Answer::left    ? d->x + d->body_width * 0.25
                : which == Answer::right ? d->x + d->body_width * 0.75
                                         : d->x + d->body_width / 2;
    h().tap(static_cast<float>(px), static_cast<float>(row));
  }

  // The catalogue as the store file on disk keeps it.
  Table stored_catalogue() {
    store_settle();
    auto kf = key_file_open(a().store_path());
    Table t;
    table_read(kf->read_string("grids", "global.ds_mapData", ""), t);
    return t;
  }
  std::string stored_notes(int row) { return stored_catalogue().text(col::notes, row); }

  // The catalogue on show becomes an installed pack's: the store keeps it, and the next start
  // reads it from there instead of building the demo catalogue again.
  void install_catalogue_as_pack() {
    a().facts.maps_downloaded = 1;
    store_save_key("data", "mapsDownloaded", 1.0);
    store_save_table("global.ds_mapData", a().tables.catalogue);
    store_save_table("global.ds_mapSection", a().tables.catalogue_sections);
  }

  // The library reads the catalogue it shows again when its rows change.
  void refresh_library() { a().world.find<LibraryGrid>()->set_library_section_stats(); }
};

// A Do-Not-Call list as column 6 stores it.
inline std::string dnc_list(const std::vector<std::vector<std::string>>& rows) {
  Table t(3, static_cast<int>(rows.size()));
  for (int r = 0; r < t.height(); ++r)
    for (int c = 0; c < 3; ++c) t.set(c, r, rows[r][c]);
  return table_write(t);
}
