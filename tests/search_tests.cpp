/*
 * Drives the library's search as a user would, by tapping the bar, typing and cancelling, and
 * judges it mostly by the catalogue's shown column, which holds 1 for a match and 0 for a dimmed
 * map. start() must come first in a test, since the harness and the bar are null until then;
 * open_field() then brings up the field that typed text goes to. The tests cover which texts are
 * matched, when dimming is undone, and how the field goes away with and without text.
 */
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "harness.h"
#include "library/library_grid.h"
#include "library/search_bar.h"
#include "library/search_field.h"

namespace {

struct SearchTest : ::testing::Test {
  std::unique_ptr<AppHarness> h;
  SearchBar* bar = nullptr;
  void start(DeviceKind d = DeviceKind::desktop) {
    HarnessOptions o;
    o.device = d;
    h = std::make_unique<AppHarness>(o);
    h->frames(3);
    bar = h->app().world.find<SearchBar>();
    ASSERT_NE(bar, nullptr);
  }
  // Looked up afresh on each call, as the field comes and goes during a test; null while there is
  // none.
  SearchField* field() { return h->app().world.find<SearchField>(); }
  void open_field() {
    h->tap(static_cast<float>(bar->box_x1 + 60), static_cast<float>(bar->y));
    h->frames(1);
  }
  void tap_cancel() { h->tap(static_cast<float>(bar->cancel_x), static_cast<float>(bar->y)); }
  // One number per catalogue row, in row order, so a table that has grown or shrunk shows in the
  // length as well.
  std::vector<int> shown() {
    std::vector<int> out;
    for (int r = 0; r < h->app().tables.catalogue.height(); ++r)
      out.push_back(static_cast<int>(h->app().tables.catalogue.number(col::shown, r)));
    return out;
  }
  // A pixel inside box k of section s, left of its label.
  Rgba box_pixel(int s, int k) {
    auto* lib = h->app().world.find<LibraryGrid>();
    auto b = lib->box_place(s, k);
    // 0.3 of the width left of the centre is still 0.2 of the width inside the box's left edge.
    return h->pixel(static_cast<int>(b.cx - lib->box_width * 0.3), static_cast<int>(b.cy));
  }
};

TEST_F(SearchTest, TownInCapitalsDimsOnlyTheBlankMap) {
  start();
  open_field();
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->active, 1);
  EXPECT_TRUE(h->app().keyboard.visible);
  h->type("TOWN");
  h->frames(1);
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(field()->last_searched_text, "TOWN");

  // The dimmed box is drawn at half opacity over white.
  Colour theme = h->app().settings.theme_colour;
  Rgba full = box_pixel(0, 0), dim = box_pixel(1, 0);
  EXPECT_NEAR(full.r, colour_red(theme), 3);
  // A theme red of 100 would give (100 + 255) / 2 = 177; the tolerance leaves room for rounding in
  // the blend.
  EXPECT_NEAR(dim.r, (colour_red(theme) + 255) / 2, 4);
  EXPECT_NEAR(dim.g, (colour_green(theme) + 255) / 2, 4);
}

struct MatchCase {
  const char* name;
  const char* query;
  std::vector<int> shown;
};

struct SearchMatches : SearchTest, ::testing::WithParamInterface<MatchCase> {};

TEST_P(SearchMatches, NotesSupplementaryTextAndTitle) {
  start();
  App& a = h->app();
  // The literals are split because a hex escape takes in the hex digits that follow it: the D of
  // Dog would be read as part of \xB6, and likewise the e after \x9F.
  a.tables.catalogue.set(col::notes, 3,
                         std::string("Corner house\xC2\xB6"
                                     "Dog"));
  a.tables.catalogue.set(col::extra, 1, std::string("Mill Lane"));
  a.tables.catalogue.set(col::extra, 2,
                         std::string("\xC3\x96lgasse Stra\xC3\x9F"
                                     "e"));  // Ölgasse Straße
  open_field();
  h->type(GetParam().query);
  h->frames(1);
  EXPECT_EQ(shown(), GetParam().shown) << GetParam().query;
}

// Case is ignored on both sides: the query HOUSE¶D is compared as house¶d and found in the lowered
// note corner house¶dog of row 3.
INSTANTIATE_TEST_SUITE_P(
    Columns, SearchMatches,
    ::testing::Values(MatchCase{"Notes", "corner", {0, 0, 0, 1}},
                      MatchCase{"NotesAcrossALineBreak",
                                "HOUSE\xC2\xB6"
                                "D",
                                {0, 0, 0, 1}},  // across a line break
                      MatchCase{"SupplementaryText", "mill l", {0, 1, 0, 0}},
                      MatchCase{"TitleNumber", "2", {0, 1, 0, 0}},
                      MatchCase{"Title", "empty", {0, 0, 0, 1}},
                      MatchCase{"Nothing", "zzz", {0, 0, 0, 0}},
                      // Lower case letter by letter beyond ASCII, without folding "ß" to "ss".
                      MatchCase{"CapitalsBeyondAscii", "\xC3\x96LGASSE", {0, 0, 1, 0}},
                      MatchCase{"SharpS",
                                "stra\xC3\x9F"
                                "e",
                                {0, 0, 1, 0}},
                      MatchCase{"SharpSUnfolded", "strasse", {0, 0, 0, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

// The field keeps a lower-case copy of the catalogue's texts between keystrokes; notes written,
// or rows added, between two searches must be seen by the next one.
TEST_F(SearchTest, ChangesToTheCatalogueBetweenKeystrokesAreSearched) {
  start();
  App& a = h->app();
  open_field();
  h->type("gat");
  h->frames(1);
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 0}));
  // Row 2 did not match "gat", so "gate" is found there only if the search reads the new note.
  a.tables.catalogue.set(col::notes, 2, std::string("Back GATE locked"));
  h->type("e");
  h->frames(1);
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 1, 0}));
  a.tables.catalogue.resize(a.tables.catalogue.width(), 5);
  a.tables.catalogue.set(col::title, 4, std::string("Gate Street"));
  EXPECT_EQ(field()->search_maps("gate"), 2);
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 1, 0, 1}));
  // Rows 2 and 4, the two matches, are cut off here; a count other than 0 would come from texts
  // kept for rows that are gone.
  a.tables.catalogue.resize(a.tables.catalogue.width(), 2);
  EXPECT_EQ(field()->search_maps("gate"), 0);
}

TEST_F(SearchTest, DeletingTheQueryUndimsAndTypingItAgainDimsAgain) {
  start();
  open_field();
  h->type("town");
  h->frames(1);
  for (int i = 0; i < 4; ++i) h->key("backspace");
  h->frames(1);
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(field()->last_searched_text, "");
  EXPECT_EQ(field()->all_maps_visible, 1);
  // The same query as before the deletion: were it still remembered as the last one searched,
  // typing it again could pass for no change and leave the maps undimmed.
  h->type("town");
  h->frames(1);
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(SearchTest, CancelWithTextRemovesTheFieldAndUndims) {
  start(DeviceKind::android);
  open_field();
  h->type("town");
  h->frames(1);
  tap_cancel();
  EXPECT_EQ(field(), nullptr);
  EXPECT_FALSE(h->app().keyboard.visible);
  EXPECT_EQ(h->app().keyboard.text, "");
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1}));
}

// "Cancel" itself leaves an empty field alone; the press on it is a press outside the field, which
// takes the focus, and an empty field without the focus goes away with its keyboard.
TEST_F(SearchTest, CancelWithAnEmptyFieldClosesItThroughTheLostFocus) {
  start(DeviceKind::android);
  open_field();
  // Marks where the log stands, so that only lines written from the tap on are searched for the
  // cancel message.
  std::size_t log_before = h->app().log.text.size();
  tap_cancel();
  EXPECT_EQ(field(), nullptr);
  EXPECT_FALSE(h->app().keyboard.visible);
  EXPECT_EQ(h->app().log.text.substr(log_before).find("Search cancelled"), std::string::npos);
}

TEST_F(SearchTest, EmptyFieldGoesAwayWhenItLosesTheFocus) {
  start();
  open_field();
  h->tap(270, 600);
  h->frames(1);
  EXPECT_EQ(field(), nullptr);
}

TEST_F(SearchTest, FieldWithTextStaysWhenItLosesTheFocusAndItsRemovalUndims) {
  start();
  open_field();
  h->type("town");
  h->tap(270, 600);
  h->frames(1);
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->active, 0);
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 0}));
  // No frame is run between this and the check, so the undimming has to happen in the removal
  // itself.
  h->app().world.destroy(field());
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(SearchTest, ClearButtonEmptiesTheQueryAndUndims) {
  start();
  open_field();
  h->type("town");
  h->frames(1);
  h->tap(static_cast<float>(field()->clear_x), static_cast<float>(field()->clear_y));
  h->frames(1);
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->text, "");
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(SearchTest, DimmedBoxStillOpensItsMap) {
  start();
  open_field();
  h->type("town");
  h->frames(1);
  auto* lib = h->app().world.find<LibraryGrid>();
  // The first box of section 1 is catalogue row 3, the map that "town" leaves dimmed.
  auto b = lib->box_place(1, 0);
  h->tap(static_cast<float>(b.cx), static_cast<float>(b.cy));  // takes the focus away
  h->frames(5);
  h->tap(static_cast<float>(b.cx), static_cast<float>(b.cy));
  h->frames(3);
  EXPECT_EQ(h->app().map_screen.open, 1);
  EXPECT_EQ(h->app().map_screen.row, 3);
}

TEST_F(SearchTest, DimmingIsClearedAtTheNextStart) {
  start();
  open_field();
  h->type("town");
  h->frames(1);
  // Saved while row 3 still holds 0, so a start that took the column over as stored would show a
  // dimmed map. bar is looked up only in start(), not again after the relaunch.
  save_catalogue();
  h->relaunch();
  h->frames(3);
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
