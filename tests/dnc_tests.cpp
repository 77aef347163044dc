/*
 * Exercises the map screen's do-not-call panel: its icon, the layout of its list, fading, hiding,
 * scrolling, and what showing it does to painting and notes. A test first stores a list in the
 * catalogue, then opens that row and taps the icon, because the panel takes its rows from the
 * catalogue when a map comes up. Fades, glides and spring-backs advance with frames, so checks
 * come after a stated number of them. Layout is read from the walk over the list's texts, and
 * drawing from single pixels.
 */
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "annotations_fixture.h"
#include "viewer/viewer_state.h"

namespace {

// Names each instance after the case's own name field. GoogleTest needs these names to be unique
// within a suite and free of spaces and punctuation.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

using Rows = std::vector<std::vector<std::string>>;

// Has to wrap to more than twice the height of one line at the panel's width; the layout test
// asserts this before it measures anything.
const std::string long_entry =
    "No. 5, the house with the green gate at the end of the lane beside the old mill";

// Two runs of fifteen rows, so the walk gives two headings and sixty entries and dates. The
// scrolling tests need it taller than the panel's body.
Rows long_list() {
  Rows rows;
  for (int i = 0; i < 30; ++i)
    rows.push_back({i < 15 ? "Oak Street" : "Mill Lane", "No. " + std::to_string(i), "07/02/17"});
  return rows;
}

class DncTest : public MapScreenTest {
 protected:
  // Without this setting the map screen has no icon at all, and dnc() would be null in the tests
  // that follow.
  void SetUp() override {
    MapScreenTest::SetUp();
    a().settings.can_show_do_not_call = 1;
  }
  // The list is stored before the row is opened, since opening is what reads it.
  void open_with(const Rows& rows, int row = 1) {
    a().tables.catalogue.set(col::dnc, row, dnc_list(rows));
    open_row(row);
  }
  // Expects a hidden panel, as a tap on the icon of a shown one hides it. The fade adds a tenth
  // per frame, so ten frames reach 1 exactly. A failed assertion here leaves this helper but not
  // the calling test.
  void show() {
    tap_on(*dnc());
    h().frames(10);
    ASSERT_EQ(dnc()->panel_alpha, 1);
  }
  // The texts of the list in the order the walk hands them out.
  struct Piece {
    DncPart part;
    std::string text;
    // Measured within the list, so the first text has top 0. For a date, x is its right edge.
    double x, top;
  };
  std::vector<Piece> pieces() {
    std::vector<Piece> out;
    dnc()->walk([&](DncPart p, const std::string& t, double px, double top) {
      out.push_back({p, t, px, top});
    });
    return out;
  }
  // A drag inside the list's body, from its middle by `dy`, then the finger is lifted.
  void drag_body(double dy, int steps = 8) {
    // The press has to land inside the panel, as one outside would hide it. A negative dy drags up
    // and makes the scroll offset negative. Fewer steps mean a faster finger: 120 pixels in 4
    // steps is 30 a step, in 8 it is 15.
    auto* d = dnc();
    float px = static_cast<float>(d->body_x + d->body_width / 2);
    float py = static_cast<float>(d->body_y + d->body_height / 2);
    h().drag(px, py, px, static_cast<float>(py + dy), steps);
  }
};

struct ExistsCase {
  const char* name;
  int allowed;
  bool exists;
};

// GoogleTest finds this by the argument's type and prints the name in failure messages instead of
// the struct's bytes.
[[maybe_unused]] void PrintTo(const ExistsCase& c, std::ostream* os) { *os << c.name; }

class DncIcon : public DncTest, public ::testing::WithParamInterface<ExistsCase> {};

TEST_P(DncIcon, IsThereOnlyWhenThePackAllowsIt) {
  // Replaces the 1 from SetUp, and must do so before the row is opened.
  a().settings.can_show_do_not_call = GetParam().allowed;
  open_row(1);
  EXPECT_EQ(dnc() != nullptr, GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Cases, DncIcon,
                         ::testing::Values(ExistsCase{"Allowed", 1, true},
                                           ExistsCase{"NotAllowed", 0, false}),
                         case_name<ExistsCase>);

struct WalkCase {
  const char* name;
  Rows rows;
  std::vector<std::string> shown;  // "part:text" in the order handed out
};

[[maybe_unused]] void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class DncWalk : public DncTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(DncWalk, HeadsEachRunOfAStreet) {
  open_with(GetParam().rows);
  std::vector<std::string> shown;
  // Flattening each piece to one string lets a single comparison cover the kind, the text and the
  // order.
  for (const Piece& p : pieces())
    shown.push_back(std::string(p.part == DncPart::street  ? "street:"
                                : p.part == DncPart::entry ? "entry:"
                                                           : "date:") +
                    p.text);
  EXPECT_EQ(shown, GetParam().shown);
}

// A heading depends on the row just before, not on all earlier ones: Oak, Mill, Oak gives three
// headings and nine pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DncWalk,
    ::testing::Values(
        WalkCase{"OneStreetOneHeading",
                 {{"Oak", "No. 1", "01/01/20"}, {"Oak", "No. 2", "02/01/20"}},
                 {"street:Oak", "entry:No. 1", "date:01/01/20", "entry:No. 2", "date:02/01/20"}},
        WalkCase{"StreetSplitByAnotherIsHeadedTwice",
                 {{"Oak", "No. 1", "a"}, {"Mill", "No. 2", "b"}, {"Oak", "No. 3", "c"}},
                 {"street:Oak", "entry:No. 1", "date:a", "street:Mill", "entry:No. 2", "date:b",
                  "street:Oak", "entry:No. 3", "date:c"}},
        WalkCase{
            "RowsWithoutAStreetHaveNoHeading", {{"", "No. 1", "a"}}, {"entry:No. 1", "date:a"}},
        WalkCase{"EmptyList", {}, {}}),
    case_name<WalkCase>);

TEST_F(DncTest, LongEntryWrapsAndTheNextStartsBelowAllItsLines) {
  open_with({{"Mill Lane", long_entry, "03/03/19"},
             {"Mill Lane", "No. 9", "21/06/20"},
             {"Church Road", "No. 2", "14/05/21"}});
  auto* d = dnc();
  Renderer& r = a().r();
  double row = d->look.body_row;
  // Measured with the panel's own font and wrap width, so the expected positions follow the real
  // line breaks.
  double wrapped =
      r.text_height(d->look.body_font, long_entry, static_cast<float>(d->body_wrap_width));
  ASSERT_GT(wrapped, 2 * r.text_height(d->look.body_font, "No. 9")) << "the entry must wrap";
  auto p = pieces();
  // Three entries, three dates and two headings. Stopping here on a mismatch keeps the indexes
  // below in range.
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0].top, 0);    // "Mill Lane"
  EXPECT_EQ(p[1].top, row);  // the long entry
  EXPECT_EQ(p[2].top, row) << "the date stays on the entry's first line";
  EXPECT_EQ(p[2].x, d->body_width) << "dates stand right-aligned at the body's edge";
  // An entry takes 1.2 times its measured height. With a row of 30, a wrapped height of 60 and a
  // single line of 20, "No. 9" stands at 30 + 72 = 102, "Church Road" at 102 + 24 + 30 = 156 and
  // "No. 2" at 186.
  EXPECT_DOUBLE_EQ(p[3].top, row + 1.2 * wrapped);  // "No. 9"
  double after_nine = p[3].top + 1.2 * r.text_height(d->look.body_font, "No. 9");
  EXPECT_DOUBLE_EQ(p[5].top, after_nine + row) << "a blank line before a new street";
  EXPECT_DOUBLE_EQ(p[6].top, after_nine + 2 * row);
  // The scroll height ends one row below the last entry; with the numbers above, 186 + 24 + 30 =
  // 240.
  EXPECT_DOUBLE_EQ(d->max_scroll, p[6].top + 1.2 * r.text_height(d->look.body_font, "No. 2") + row);
}

TEST_F(DncTest, HashStartsANewLineInAnEntry) {
  open_with({{"Oak", "No. 31#Flat 4", "a"}, {"Oak", "No. 32", "b"}});
  auto* d = dnc();
  double line = a().r().text_height(d->look.body_font, "No. 32");
  auto p = pieces();
  // Piece 1 is the first entry and piece 3 the second, with a date between them. Two lines of 20
  // put them 48 apart.
  EXPECT_DOUBLE_EQ(p[3].top - p[1].top, 1.2 * 2 * line);
}

TEST_F(DncTest, ShowingFadesInAndTurnsTheMapsGesturesOff) {
  open_with({{"Oak", "No. 1", "a"}});
  tap_on(*dnc());
  EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 1);
  EXPECT_EQ(dnc()->pressed, 1);
  EXPECT_EQ(dnc()->col, bar_icon_blue);
  // The tap may already have moved the fade on, so one frame's step is measured from here and not
  // from 0.
  double before = dnc()->panel_alpha;
  h().frames(1);
  EXPECT_NEAR(dnc()->panel_alpha - before, 0.1, 1e-9);
  h().frames(10);
  EXPECT_EQ(dnc()->panel_alpha, 1);
  // A drag on the panel moves the list, not the map.
  double map_x = map()->x;
  // The same leftward movement on an uncovered map would swipe to the next one. The frames after
  // it give such a swipe time to show.
  h().drag(static_cast<float>(screen_w() * 0.8), static_cast<float>(screen_h() / 2),
           static_cast<float>(screen_w() * 0.2), static_cast<float>(screen_h() / 2), 8);
  h().frames(30);
  EXPECT_EQ(a().map_screen.row, 1);
  EXPECT_EQ(map()->x, map_x);
}

TEST_F(DncTest, ShownPanelIsDrawnWhiteWithABlackBorderAndItsTitle) {
  open_with({{"Oak Street", "No. 1", "01/01/20"}});
  show();
  auto* d = dnc();
  int mid_y = static_cast<int>((d->panel_y1 + d->panel_y2) / 2);
  // The border lies just outside panel_x1, the white ground just inside it.
  Rgba border = h().pixel(static_cast<int>(d->panel_x1 - 1), mid_y);
  EXPECT_LT(border.r + border.g + border.b, 60);
  Rgba inside = h().pixel(static_cast<int>(d->panel_x1 + 3), mid_y);
  EXPECT_EQ(inside.r + inside.g + inside.b, 3 * 255);
  // Where the letters fall depends on the font, so the whole line is scanned for its darkest
  // pixel.
  int darkest = 255;
  int title_y = static_cast<int>(d->list_title_y);
  for (int px = static_cast<int>(d->panel_x1); px < d->panel_x2; ++px)
    darkest = std::min(darkest, h().pixel(px, title_y).r);
  EXPECT_LT(darkest, 80) << "the title is drawn";
  // The heading's letters in the body.
  darkest = 255;
  // The heading is the first text of an unscrolled list, so half its height below body_y runs
  // through its letters.
  int heading_y =
      static_cast<int>(d->body_y + a().r().text_height(d->look.section_font, "Oak Street") / 2);
  for (int px = static_cast<int>(d->body_x); px < d->body_x + d->body_width / 2; ++px)
    darkest = std::min(darkest, h().pixel(px, heading_y).r);
  EXPECT_LT(darkest, 80) << "the street heading is drawn";
}

enum class Hide { outside_press, icon, back };

struct HideCase {
  const char* name;
  Hide how;
};

[[maybe_unused]] void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class DncHiding : public DncTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(DncHiding, HidesAndFadesOut) {
  open_with(long_list());
  show();
  // Scrolled first, so that the offset of 0 at the end proves a reset.
  drag_body(-100);
  ASSERT_LT(dnc()->scroll.offset, 0);
  switch (GetParam().how) {
    case Hide::outside_press: h().tap(10, static_cast<float>(screen_h() - 10)); break;
    case Hide::icon: tap_on(*dnc()); break;
    case Hide::back: h().back(); break;
  }
  h().frames(1);
  // The state and the icon change at once; the panel's opacity alone lags behind.
  EXPECT_EQ(dnc()->pressed, 0);
  EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 0);
  EXPECT_EQ(dnc()->col, c_grey);
  EXPECT_GT(dnc()->panel_alpha, 0) << "fading, not gone at once";
  h().frames(12);
  EXPECT_EQ(dnc()->panel_alpha, 0);
  EXPECT_EQ(dnc()->scroll.offset, 0);
  EXPECT_TRUE(bar()) << "BACK only hid the panel";
}

INSTANTIATE_TEST_SUITE_P(Cases, DncHiding,
                         ::testing::Values(HideCase{"OutsidePress", Hide::outside_press},
                                           HideCase{"IconAgain", Hide::icon},
                                           HideCase{"Back", Hide::back}),
                         case_name<HideCase>);

TEST_F(DncTest, PressInsideThePanelKeepsItShown) {
  open_with({{"Oak", "No. 1", "a"}});
  show();
  h().tap(static_cast<float>(screen_w() / 2), static_cast<float>(screen_h() / 2));
  h().frames(3);
  EXPECT_EQ(dnc()->pressed, 1);
  EXPECT_EQ(dnc()->panel_alpha, 1);
}

struct SpringCase {
  const char* name;
  bool long_list;
  double drag;
  bool to_end;  // settles at the end of the list rather than at its top
};

[[maybe_unused]] void PrintTo(const SpringCase& c, std::ostream* os) { *os << c.name; }

class DncSpringBack : public DncTest, public ::testing::WithParamInterface<SpringCase> {};

TEST_P(DncSpringBack, ListReturnsInsideItsBounds) {
  const SpringCase& c = GetParam();
  open_with(c.long_list ? long_list() : Rows{{"Oak", "No. 1", "a"}});
  show();
  auto* d = dnc();
  // Guards the case itself: a list of the wrong length would settle in the right place for the
  // wrong reason.
  ASSERT_EQ(d->max_scroll > d->body_height, c.long_list);
  drag_body(c.drag);
  double released = d->scroll.offset;
  EXPECT_NE(released, 0);
  h().frames(60);
  // The offset runs from 0 down to minus the part that does not fit: 900 of list in a body of 400
  // ends at -500.
  double end = c.to_end ? -(d->max_scroll - d->body_height) : 0;
  EXPECT_NEAR(d->scroll.offset, end, 2);
  EXPECT_GE(d->scroll.offset, -(std::max(0.0, d->max_scroll - d->body_height)) - 2)
      << "never left past the end of the list";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DncSpringBack,
    ::testing::Values(SpringCase{"ShortListDraggedUpBackToTheTop", false, -150, false},
                      SpringCase{"ShortListDraggedDownBackToTheTop", false, 150, false},
                      SpringCase{"LongListDraggedPastItsEndBackToTheEnd", true, -4000, true},
                      SpringCase{"LongListPulledDownPastItsTopBackToTheTop", true, 150, false}),
    case_name<SpringCase>);

TEST_F(DncTest, LongListGlidesAfterTheFingerLifts) {
  open_with(long_list());
  show();
  drag_body(-120, 4);
  double lifted = dnc()->scroll.offset;
  h().frames(3);
  EXPECT_LT(dnc()->scroll.offset, lifted) << "the list keeps moving";
  h().frames(40);
  // Compared for exact equality five frames later, so even a slow creep would fail.
  double rest = dnc()->scroll.offset;
  h().frames(5);
  EXPECT_EQ(dnc()->scroll.offset, rest) << "the glide has stopped";
}

TEST_F(DncTest, SwipeReadsTheNextMapsListAndMeasuresItAgain) {
  Rows next = {{"High Street", "No. 1", "01/01/23"}};
  // Row 2 gets its list before the swipe, which is when it is read.
  a().tables.catalogue.set(col::dnc, 2, dnc_list(next));
  open_with(long_list());
  double first_height = dnc()->max_scroll;
  float y = static_cast<float>(map()->correct_y);
  h().drag(static_cast<float>(screen_w() * 0.9), y, static_cast<float>(screen_w() * 0.1), y, 10);
  h().frames(40);
  ASSERT_EQ(a().map_screen.row, 2);
  auto* d = dnc();
  ASSERT_EQ(d->list_rows.height(), 1);
  EXPECT_EQ(d->list_rows.text(0, 0), "High Street");
  EXPECT_LT(d->max_scroll, first_height);
  // The stored height has to match one computed afresh from the new rows, or the old list's scroll
  // range would remain.
  EXPECT_DOUBLE_EQ(d->max_scroll, d->list_max_scroll());
  show();
  EXPECT_EQ(d->scroll.offset, 0);
  EXPECT_EQ(pieces().front().text, "High Street");
}

TEST_F(DncTest, UnreadableListShowsOnlyTheTitle) {
  a().tables.catalogue.set(col::dnc, 1, std::string("this is not a table"));
  open_row(1);
  EXPECT_EQ(dnc()->list_rows.height(), 0);
  EXPECT_NE(a().log.text.find("cannot be read"), std::string::npos);
  // With no rows, just the closing blank row is left of the scroll height.
  EXPECT_DOUBLE_EQ(dnc()->max_scroll, dnc()->look.body_row);
  show();
  EXPECT_TRUE(pieces().empty());
}

TEST_F(DncTest, ShowingWhilePaintingEndsPaintingAndSavesTheDrawing) {
  open_with({{"Oak", "No. 1", "a"}});
  // Painting has to be on before the panel is shown, or there would be nothing to end; the test is
  // skipped when the tap does not start it.
  tap_on(*paint());
  if (!a().state<ViewerState>().painting_on)
    GTEST_SKIP() << "the paint icon does not start painting in this build";
  tap_on(*dnc());
  EXPECT_EQ(a().state<ViewerState>().painting_on, 0);
  EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 1);
  h().frames(3);
  EXPECT_NE(a().tables.catalogue.text(col::drawing, 1), "") << "the drawing was saved";
}

TEST_F(DncTest, ShowingWhileTypingClosesTheNotesAndKeepsThem) {
  open_with({{"Oak", "No. 1", "a"}});
  open_notes();
  start_editing();
  h().type("gate code 12");
  tap_on(*dnc());
  EXPECT_FALSE(editor());
  EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 1);
  EXPECT_EQ(a().state<ViewerState>().notes_open, 0);
  // The text was still in the editor when the icon was tapped, so closing the notes has to store
  // it.
  EXPECT_EQ(stored_notes(1), "gate code 12");
  // Opening the notes again hides the panel.
  h().frames(10);
  open_notes();
  EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 0);
  EXPECT_EQ(dnc()->pressed, 0);
  EXPECT_EQ(editor()->value, "gate code 12");
}

}  // namespace
