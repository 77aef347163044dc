/*
 * Drives the text controls through an emulated app and compares the resulting text, selection and
 * keyboard state with fixed expectations. One group works on a bare InputBox, one on a
 * DownloadLinkField that shares its input with the system keyboard service on emulated phones, and
 * the last on the keyboard drawn on screen. Tests either write a control's state directly or send
 * keys, characters and touches through the harness, and then run frames so that the app takes them
 * in. Positions are read from the control after a frame has run on the new text, since taps are
 * aimed with them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "dialogs/dialog_field.h"
#include "harness.h"
#include "online/download_link_field.h"
#include "text/input_box.h"
#include "text/phone_keyboard.h"
#include "text/text_state.h"

namespace {

Event text_event(const std::string& t) {
  Event e{EventKind::text};
  e.text = t;
  return e;
}

// Makes the key half of a key press, with no character attached. Pushed next to a text_event
// before a frame runs, it reproduces what a physical keyboard delivers.
Event key_event(const std::string& name, bool ctrl = false, bool shift = false) {
  Event e{EventKind::key};
  e.name = name, e.ctrl = ctrl, e.shift = shift;
  return e;
}

// A bare control below the demo boxes of the library, with the focus.
struct InputBoxTest : ::testing::Test {
  AppHarness h;
  InputBox* box = nullptr;
  // The app runs three frames before the box is added, and one more so that the box has been
  // through a frame before a test touches it.
  void SetUp() override {
    h.frames(3);
    box = h.app().world.create<InputBox>(20, 600, 400, 50, "");
    h.frames(1);
  }
  // Writes the state straight into the box, with no tap and no events. The two ends may come in
  // either order: anchor 3 with moving end 1 is a selection made backwards, and equal values are a
  // plain caret.
  void focus(const std::string& text, int anchor, int moving) {
    box->text = text;
    box->active = 1;
    box->selection_anchor = anchor;
    box->caret = moving;
  }
  // The vertical middle of the box, so a tap there hits the text line: 625 for a box at 600 with
  // height 50.
  float text_y() const { return static_cast<float>(box->y + box->height / 2); }
};

// One row of the key table: the state before the key, the key with its modifiers, and the state
// after it. The anchor is the end that stays put while Shift extends a selection; the moving end
// is the caret.
struct KeyCase {
  const char* text;
  int anchor, moving;
  const char* key;
  bool ctrl, shift;
  const char* expected;
  int expected_anchor, expected_moving;
};

struct KeyTable : InputBoxTest, ::testing::WithParamInterface<KeyCase> {};

// "CtrlLeft_At6_ab_cd": the modifiers and key, the caret or selection, and the text when it is
// not "abcd", with its signs and blanks as "_".
std::string key_case_name(const KeyCase& c) {
  std::string key = c.key;
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  std::string name = std::string(c.ctrl ? "Ctrl" : "") + (c.shift ? "Shift" : "") + key + "_";
  name += c.anchor == c.moving ? "At" + std::to_string(c.anchor)
                               : "Sel" + std::to_string(c.anchor) + "to" + std::to_string(c.moving);
  // The usual text is left out to keep names short. Rows with another text need it in the name,
  // since gtest wants the names in a suite to be unique and made of letters, digits and
  // underscores.
  if (std::string(c.text) != "abcd") {
    name += "_";
    // A run of signs and blanks becomes one underscore, so "ab, cd" gives "ab_cd". The name
    // already ends in an underscore here, so a sign at the start of the text adds none.
    for (const char* p = c.text; *p; ++p)
      if (std::isalnum(static_cast<unsigned char>(*p)))
        name += *p;
      else if (name.back() != '_')
        name += '_';
  }
  return name;
}

TEST_P(KeyTable, Row) {
  const KeyCase& c = GetParam();
  // The clipboard is filled for every row, though it is the paste row that depends on it. Its line
  // break and "#" are there to be filtered out.
  h.app().sys().clipboard_set("X#Y\nZ");
  focus(c.text, c.anchor, c.moving);
  h.key(c.key, c.ctrl, c.shift);
  EXPECT_EQ(box->text, c.expected);
  EXPECT_EQ(box->selection_anchor, c.expected_anchor);
  EXPECT_EQ(box->caret, c.expected_moving);
}

// The rows fix some choices that are easy to break. Without Shift, an arrow on a selection
// collapses it to the end on that side, so Right on 3 to 1 gives 3. Ctrl+Left from 6 in "ab, cd"
// goes to 4, the start of "cd", while Ctrl+Right from 0 stops at 2, the end of "ab". Return
// deletes a selection and inserts nothing. Pasting three remaining characters over 1 to 3 puts the
// caret at 1 + 3 = 4.
INSTANTIATE_TEST_SUITE_P(
    Desktop, KeyTable,
    ::testing::Values(KeyCase{"abcd", 2, 2, "home", false, false, "abcd", 0, 0},
                      KeyCase{"abcd", 1, 1, "end", false, false, "abcd", 4, 4},
                      KeyCase{"abcd", 1, 3, "left", false, false, "abcd", 1, 1},
                      KeyCase{"ab, cd", 6, 6, "left", true, false, "ab, cd", 4, 4},
                      KeyCase{"abcd", 2, 2, "left", false, true, "abcd", 2, 1},
                      KeyCase{"abcd", 2, 2, "left", false, false, "abcd", 1, 1},
                      KeyCase{"abcd", 0, 0, "left", false, false, "abcd", 0, 0},
                      KeyCase{"abcd", 3, 1, "right", false, false, "abcd", 3, 3},
                      KeyCase{"ab, cd", 0, 0, "right", true, false, "ab, cd", 2, 2},
                      KeyCase{"abcd", 2, 2, "right", false, true, "abcd", 2, 3},
                      KeyCase{"abcd", 4, 4, "right", false, false, "abcd", 4, 4},
                      KeyCase{"abcd", 1, 3, "backspace", false, false, "ad", 1, 1},
                      KeyCase{"ab cd", 5, 5, "backspace", true, false, "ab ", 3, 3},
                      KeyCase{"abcd", 2, 2, "backspace", false, false, "acd", 1, 1},
                      KeyCase{"abcd", 0, 0, "backspace", false, false, "abcd", 0, 0},
                      KeyCase{"abcd", 3, 1, "delete", false, false, "ad", 1, 1},
                      KeyCase{"ab cd", 0, 0, "delete", true, false, " cd", 0, 0},
                      KeyCase{"abcd", 1, 1, "delete", false, false, "acd", 1, 1},
                      KeyCase{"abcd", 4, 4, "delete", false, false, "abcd", 4, 4},
                      KeyCase{"abcd", 1, 3, "return", false, false, "ad", 1, 1},
                      KeyCase{"abcd", 2, 2, "a", true, false, "abcd", 0, 4},
                      KeyCase{"abcd", 1, 3, "x", true, false, "ad", 1, 1},
                      KeyCase{"abcd", 1, 3, "c", true, false, "abcd", 1, 3},
                      // The pasted text loses its line break and "#".
                      KeyCase{"abcd", 1, 3, "v", true, false, "aXYZd", 4, 4}),
    [](const auto& i) { return key_case_name(i.param); });

TEST_F(InputBoxTest, CopyAndCutPutTheSelectionOnTheClipboard) {
  focus("abcd", 1, 3);
  h.key("c", true);
  EXPECT_EQ(h.app().sys().clipboard_get(), "bc");
  // A different text is used for the cut, so that what the copy left on the clipboard cannot
  // satisfy the second check.
  focus("wxyz", 0, 2);
  h.key("x", true);
  EXPECT_EQ(h.app().sys().clipboard_get(), "wx");
}

// A physical key delivers a key event and its character in the same frame; the two together
// insert the character once.
TEST_F(InputBoxTest, KeyAndItsCharacterInsertOnce) {
  focus("", 0, 0);
  h.app().events.push(key_event("a"));
  h.app().events.push(text_event("a"));
  h.frames(1);
  // The shifted pair gets its own frame: the key is still named "a", and the capital comes from
  // the character event alone.
  h.app().events.push(key_event("a", false, true));
  h.app().events.push(text_event("A"));
  h.frames(1);
  h.type("b");  // an input method: the character with no key
  EXPECT_EQ(box->text, "aAb");
  h.key("backspace");
  EXPECT_EQ(box->text, "aA");
}

// A shortcut that has nothing to do must not swallow the character that arrives with it. Undo on
// an empty history lets the "z" in, and Ctrl+Shift+A does not count as Select All, so the text
// ends as "zA".
TEST_F(InputBoxTest, FailedShortcutsFallThroughToTyping) {
  focus("", 0, 0);
  h.app().events.push(key_event("z", true));  // nothing to undo
  h.app().events.push(text_event("z"));
  h.frames(1);
  h.app().events.push(key_event("a", true, true));  // both modifiers: typed
  h.app().events.push(text_event("A"));
  h.frames(1);
  EXPECT_EQ(box->text, "zA");
}

// The history holds the starting state plus one state per typed character, so 29 characters make
// 30 entries and 29 undos lead back to the empty text. One more change does not push out the
// oldest entry: the history starts afresh with the current text as its single entry, and an undo
// then changes nothing.
TEST_F(InputBoxTest, TwentyNineChangesUndoAndTheThirtiethDropsTheHistory) {
  focus("", 0, 0);
  for (int i = 0; i < 29; ++i) h.type("a");
  EXPECT_EQ(box->undo_history.size(), 30u);
  for (int i = 0; i < 29; ++i) h.key("z", true);
  EXPECT_EQ(box->text, "");
  for (int i = 0; i < 29; ++i) h.key("y", true);
  EXPECT_EQ(box->text, std::string(29, 'a'));

  // Both ends are put after the last character, so the "b" is appended whatever caret the redos
  // left behind.
  box->selection_anchor = box->caret = 29;
  h.type("b");  // the 30th state after the fresh one
  EXPECT_EQ(box->undo_history.size(), 1u);
  EXPECT_TRUE(box->redo_history.empty());
  h.key("z", true);
  EXPECT_EQ(box->text, std::string(29, 'a') + "b");
}

// Typing "ab" makes two states, so one undo takes back just the "b". The final "ac" also shows
// that undo brings the caret back behind the "a", where the "c" goes in.
TEST_F(InputBoxTest, RedoRestoresTheUndoneTextAndAnEditEmptiesIt) {
  focus("", 0, 0);
  h.type("ab");
  h.key("z", true);
  EXPECT_EQ(box->text, "a");
  h.key("y", true);
  EXPECT_EQ(box->text, "ab");
  h.key("z", true);
  h.type("c");
  EXPECT_TRUE(box->redo_history.empty());
  EXPECT_EQ(box->text, "ac");
}

// The press that starts each tap lands `gap` frames after the previous one.
void tap_twice(AppHarness& h, float x, float y, int gap) {
  h.tap(x, y);
  h.frames(gap - 2);
  h.tap(x, y);
}

// A run is a stretch of letters or a stretch of signs and blanks. In "ab, cd", position 3 lies
// inside the run ", ", which spans 2 to 4. Position 2 lies on the border between two runs, and
// there the one before it wins, giving 0 to 2.
TEST_F(InputBoxTest, DoubleTapSelectsTheRunWithinTwentyFrames) {
  focus("ab, cd", 0, 0);
  h.frames(1);
  float after_comma = static_cast<float>(box->position_x(3));
  tap_twice(h, after_comma, text_y(), 20);
  EXPECT_EQ(box->selection_start(), 2);
  EXPECT_EQ(box->selection_end(), 4);

  // Thirty frames are longer than the double tap window, so the next press cannot pair with the
  // last one.
  h.frames(30);
  float after_b = static_cast<float>(box->position_x(2));
  tap_twice(h, after_b, text_y(), 20);
  EXPECT_EQ(box->selection_start(), 0);
  EXPECT_EQ(box->selection_end(), 2);

  h.frames(30);
  // With 21 frames the second press comes one frame too late, and both presses just place the
  // caret.
  tap_twice(h, after_b, text_y(), 21);
  EXPECT_FALSE(box->has_selection());
  EXPECT_EQ(box->selection_anchor, 2);

  // A second tap elsewhere is a single tap of its own.
  h.frames(30);
  // These two presses are close enough in time but at different positions, so the second one moves
  // the caret to 3 and selects nothing.
  h.tap(after_b, text_y());
  h.frames(3);
  h.tap(after_comma, text_y());
  EXPECT_FALSE(box->has_selection());
  EXPECT_EQ(box->selection_anchor, 3);
}

// The same hold is made with the menu switched off and on, and menu_open is expected to equal the
// switch. The menu is closed by hand at the start of each round, and the idle frames keep the
// press from pairing with the round before.
TEST_F(InputBoxTest, HoldOpensTheMenuOnlyWhenEnabled) {
  for (int enabled : {0, 1}) {
    focus("ab cd", 0, 0);
    box->menu_enabled = enabled;
    box->menu_open = 0;
    h.frames(30);
    h.down(0, static_cast<float>(box->position_x(1)), text_y());
    h.frames(42);
    h.up(0);
    h.frames(1);
    EXPECT_EQ(box->menu_open, enabled);
  }
}

// The menu is opened by setting its flag instead of by a hold. Copy is looked up after Select All
// has been pressed and a frame has run, because the visible entries and their places are read from
// the box's current state.
TEST_F(InputBoxTest, MenuSelectsAllAndCopies) {
  focus("ab cd", 2, 2);
  box->menu_enabled = 1;
  box->menu_open = 1;
  h.frames(1);
  ASSERT_TRUE(box->menu_visible[1]);  // "Select All"
  float my = static_cast<float>((box->menu_y1 + box->menu_y2) / 2);
  h.tap(static_cast<float>(box->menu_item_x[1] + box->menu_item_w[1] / 2), my);
  EXPECT_EQ(box->selection_start(), 0);
  EXPECT_EQ(box->selection_end(), 5);
  EXPECT_EQ(box->active, 1);  // a press on the menu keeps the focus
  h.frames(1);
  ASSERT_TRUE(box->menu_visible[2]);  // "Copy"
  h.tap(static_cast<float>(box->menu_item_x[2] + box->menu_item_w[2] / 2), my);
  EXPECT_EQ(h.app().sys().clipboard_get(), "ab cd");
}

// Dragging the right handle from 3 to 5 widens the selection to 1 to 5. Dragging it on to 0 would
// pass the left end at 1, so it stops at 2 and one character stays selected.
TEST_F(InputBoxTest, HandlesMoveTheirEndsAndKeepOneCharacterApart) {
  focus("abcdef", 1, 3);
  box->handles_enabled = 1;
  h.frames(1);
  double th = h.app().r().text_height(box->text_font, "Wp");
  // The text is centred vertically in the inner box, so this is the lower edge of the text line.
  // The handle is grabbed handle_offset below it.
  double bottom = box->inner_top() + (box->inner_height() - th) / 2 + th;
  float rx = static_cast<float>(box->position_x(3));
  float ry = static_cast<float>(bottom + box->handle_offset);
  h.drag(rx, ry, static_cast<float>(box->position_x(5)), ry, 4);
  EXPECT_EQ(box->selection_start(), 1);
  EXPECT_EQ(box->selection_end(), 5);
  rx = static_cast<float>(box->position_x(5));
  h.drag(rx, ry, static_cast<float>(box->position_x(0)), ry, 4);
  EXPECT_EQ(box->selection_start(), 1);
  EXPECT_EQ(box->selection_end(), 2);
}

// The tap aims at position 2, yet the caret goes to 6, the length of "secret". Two presses 5
// frames apart would select in an ordinary box, but here they leave the caret at the end.
TEST_F(InputBoxTest, PasswordFieldTapFocusesAtTheEndAndNeverSelects) {
  box->password_field = 1;
  box->text = "secret";
  box->active = 0;
  h.frames(1);
  float x = static_cast<float>(box->position_x(2));
  h.tap(x, text_y());
  EXPECT_EQ(box->active, 1);
  EXPECT_EQ(box->selection_anchor, 6);
  h.frames(2);
  tap_twice(h, x, text_y(), 5);
  EXPECT_FALSE(box->has_selection());
  EXPECT_EQ(box->selection_anchor, 6);
}

// The box spans 20 to 420 across and 600 to 650 down, so the press misses it in both directions.
TEST_F(InputBoxTest, PressOutsideTakesTheFocusAndResetsTheCaret) {
  focus("abc", 2, 2);
  h.tap(500, 900);
  EXPECT_EQ(box->active, 0);
  EXPECT_EQ(box->selection_anchor, 0);
  EXPECT_EQ(box->caret, 0);
}

// With the caret behind 80 wide letters the box is scrolled to its limit, and Home brings it back
// to 0. Right then moves the caret to 1, which is in view, so the scroll must stay where it is.
TEST_F(InputBoxTest, ScrollsOnlyAsFarAsTheMovingEndNeeds) {
  focus("short", 5, 5);
  h.frames(1);
  EXPECT_EQ(box->scroll, 0);
  EXPECT_EQ(box->max_scroll, 0);

  focus(std::string(80, 'W'), 80, 80);
  h.frames(1);
  EXPECT_GT(box->max_scroll, 0);
  EXPECT_DOUBLE_EQ(box->scroll, box->max_scroll);
  h.key("home");
  EXPECT_EQ(box->scroll, 0);
  h.key("right");
  EXPECT_EQ(box->scroll, 0);  // the caret is still inside
}

// ------------------------------------------------------------------------------------------
// The keyboard-synchronised field on the emulated phones.

struct FieldTest : ::testing::Test {
  // Held by pointer because the device is chosen by each test, and a test may call start() again
  // to get a new app.
  std::unique_ptr<AppHarness> h;
  DownloadLinkField* field = nullptr;
  void start(DeviceKind d) {
    HarnessOptions o;
    o.device = d;
    // This replaces an app from an earlier start() and its components with it, so field is stale
    // until it is assigned again below.
    h = std::make_unique<AppHarness>(o);
    h->frames(3);
    field = h->app().world.create<DownloadLinkField>(20, 520, 400, 50);
    h->frames(2);
    field->active = 1;
    h->app().keyboard.show();
  }
  // Changes the field alone. The keyboard service keeps its own text, so the two can differ
  // afterwards, which several tests rely on.
  void set(const std::string& text, int anchor, int moving) {
    field->text = text;
    field->selection_anchor = anchor;
    field->caret = moving;
  }
  // Sends the whole string as one text event, the way a keyboard suggestion arrives.
  void deliver(const std::string& chars) {
    h->app().events.push(text_event(chars));
    h->frames(1);
  }
};

// The service appends what is typed, while the field inserts it at its own caret. After "abcd"
// with the caret at 2, an "X" makes "abXcd" in the field and "abcdX" in the service, and
// last_keyboard_text must follow the service, not the field.
TEST_F(FieldTest, TypingInsertsAtTheFieldsCaretWhileTheServiceTextGrows) {
  start(DeviceKind::android);
  h->type("abcd");
  field->selection_anchor = field->caret = 2;
  h->type("X");
  EXPECT_EQ(field->text, "abXcd");
  EXPECT_EQ(field->selection_anchor, 3);
  EXPECT_EQ(h->app().keyboard.text, "abcdX");
  EXPECT_EQ(h->app().state<TextState>().last_keyboard_text, "abcdX");
}

struct MultiCase {
  const char* name;
  DeviceKind device;
  const char* delivered;
  const char* expected;
  int caret;
};

struct MultiCharacter : FieldTest, ::testing::WithParamInterface<MultiCase> {};

// The text arrives between "a" and "b". Android keeps just the last character of the string, so
// "hello" leaves "o" and the caret at 2. On iOS and the desktop the whole string goes in, so the
// caret lands at 1 + 5 = 6 and 1 + 3 = 4.
TEST_P(MultiCharacter, SuggestionInsertion) {
  const MultiCase& c = GetParam();
  start(c.device);
  set("ab", 1, 1);
  deliver(c.delivered);
  EXPECT_EQ(field->text, c.expected);
  EXPECT_EQ(field->selection_anchor, c.caret);
}

// The caret counts characters as the user sees them, not bytes: the eight bytes of the emoji move
// it by one. The "b" after the emoji is a separate literal because a hex escape would otherwise
// take it in as another digit.
INSTANTIATE_TEST_SUITE_P(
    Devices, MultiCharacter,
    ::testing::Values(MultiCase{"Android_Word", DeviceKind::android, "hello", "aob", 2},
                      MultiCase{"Ios_Word", DeviceKind::ios, "hello", "ahellob", 6},
                      // An emoji made of several code points is one character.
                      MultiCase{"Android_Emoji", DeviceKind::android,
                                "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                                "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                                "b",
                                2},
                      MultiCase{"Desktop_Word", DeviceKind::desktop, "xyz", "axyzb", 4}),
    [](const auto& i) { return std::string(i.param.name); });

struct BackspaceCase {
  const char* name;
  const char* text;
  int anchor, moving;
  const char* expected;
  int caret;
};

struct PhoneBackspace : FieldTest, ::testing::WithParamInterface<BackspaceCase> {};

TEST_P(PhoneBackspace, DeletesOnceAndResynchronises) {
  const BackspaceCase& c = GetParam();
  start(DeviceKind::android);
  // Leaves "q" in the service's text, so that it disagrees with the text set on the field next.
  // The backspace has to work from the field's text and then bring the service into line, even at
  // the start of the text, where nothing is deleted.
  h->type("q");
  set(c.text, c.anchor, c.moving);
  h->key("backspace");
  EXPECT_EQ(field->text, c.expected);
  EXPECT_EQ(field->selection_anchor, c.caret);
  EXPECT_EQ(field->caret, c.caret);
  if (!std::string(c.text).empty()) {
    EXPECT_EQ(h->app().keyboard.text, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PhoneBackspace,
                         ::testing::Values(BackspaceCase{"Selection", "abcdef", 1, 4, "aef", 1},
                                           BackspaceCase{"Caret", "abcdef", 3, 3, "abdef", 2},
                                           BackspaceCase{"AtTheStart", "abc", 0, 0, "abc", 0},
                                           BackspaceCase{"EmptyText", "", 0, 0, "", 0},
                                           BackspaceCase{"AfterAnEmoji", "a\xF0\x9F\x98\x80", 2, 2,
                                                         "a", 1}),
                         [](const auto& i) { return std::string(i.param.name); });

// After the clear button (or a paste by the owner) the service's text is empty; a backspace
// still deletes one character.
TEST_F(FieldTest, BackspaceAfterTheServiceTextWasEmptiedStillDeletes) {
  start(DeviceKind::android);
  // Both texts are emptied together. An empty service text cannot get shorter, so the deletion
  // cannot be read from a change in it.
  h->app().keyboard.text = "";
  h->app().state<TextState>().last_keyboard_text = "";
  set("pasted", 6, 6);
  h->key("backspace");
  EXPECT_EQ(field->text, "paste");
}

TEST_F(FieldTest, DesktopBackspaceDeletesOnce) {
  start(DeviceKind::desktop);
  h->type("abc");
  h->key("backspace");
  EXPECT_EQ(field->text, "ab");
}

// Each round starts a new app, once for the return key and once for the system back button. The
// round number is printed when a check fails.
TEST_F(FieldTest, ReturnAndAndroidBackCloseTheKeyboard) {
  for (int way = 0; way < 2; ++way) {
    start(DeviceKind::android);
    if (way == 0)
      h->key("return");
    else
      h->back();
    EXPECT_EQ(field->active, 0) << way;
    EXPECT_FALSE(h->app().keyboard.visible) << way;
  }
}

// Hides the keyboard during a frame, before the fields' updates, as the system keyboard does.
struct KeyboardHider : Component {
  // Due after one step, so it goes off within the single frame the test runs after creating it.
  void create() override { arm(0, 1); }
  void timer(int) override {
    app().keyboard.hide();
    app().world.destroy(this);
  }
};

// When the system keyboard goes away, the field loses its focus on Android and keeps it on iOS.
TEST_F(FieldTest, KeyboardHidingLeavesTheFieldOnIosOnly) {
  start(DeviceKind::android);
  h->app().world.create<KeyboardHider>();
  h->frames(1);
  EXPECT_EQ(field->active, 0);
  start(DeviceKind::ios);
  h->app().world.create<KeyboardHider>();
  h->frames(1);
  EXPECT_EQ(field->active, 1);
}

TEST_F(FieldTest, ClearButtonEmptiesTheTextWithoutLosingTheFocus) {
  start(DeviceKind::android);
  h->type("abc");
  h->frames(1);
  h->tap(static_cast<float>(field->clear_x), static_cast<float>(field->clear_y));
  EXPECT_EQ(field->text, "");
  EXPECT_EQ(field->active, 1);
  EXPECT_EQ(h->app().keyboard.text, "");
}

// The link field is active when the dialog field appears. The check is that "pw" no longer reaches
// it.
TEST_F(FieldTest, DialogFieldTakesTheTypingFromTheLinkField) {
  start(DeviceKind::android);
  h->app().world.create<DialogField>(nullptr, 20, 300, 400, 50, "");
  h->frames(2);
  h->type("pw");
  EXPECT_EQ(field->text, "");
}

// ------------------------------------------------------------------------------------------
// The drawn keyboard.

TEST(PhoneKeyboard, KeysTypeAndTheirTouchesStayOnTheKeyboard) {
  HarnessOptions o;
  o.device = DeviceKind::android;
  AppHarness h(o);
  h.frames(3);
  auto* kbd = h.app().world.find<PhoneKeyboard>();
  ASSERT_NE(kbd, nullptr);
  auto* field = h.app().world.create<DownloadLinkField>(20, 520, 400, 50);
  h.frames(2);
  // The field covers 20 to 420 across and 520 to 570 down, so this touch lands inside it.
  h.tap(30, 545);  // focus by touch
  ASSERT_EQ(field->active, 1);
  ASSERT_TRUE(h.app().keyboard.visible);
  // The keyboard's height is checked one frame after it is shown, and likewise one frame after it
  // is hidden at the end.
  h.frames(1);
  EXPECT_GT(h.app().keyboard.height, 0);
  EXPECT_NEAR(kbd->top(), h.app().screen.h - h.app().keyboard.height, 1);
  // Looks the key up by its label at each press, since shift and "?123" change which labels are
  // there. It returns right after the tap, so the loop does not go on over keys the tap may have
  // changed. A missing key fails the test but does not stop it.
  auto press = [&](const std::string& label) {
    for (const auto& k : kbd->keys())
      if (k.label == label) {
        h.tap(static_cast<float>((k.x1 + k.x2) / 2), static_cast<float>((k.y1 + k.y2) / 2));
        return;
      }
    ADD_FAILURE() << "no key " << label;
  };
  // Shift lasts for one letter: "T" follows it, and the next key is already the small "o". One
  // backspace removes the whole emoji and leaves the "1" alone, which gives "To1 " after the
  // blank.
  press("shift");
  press("T");
  press("o");
  press("?123");
  press("1");
  press("\xF0\x9F\x98\x80");
  press("backspace");
  press(" ");
  EXPECT_EQ(field->text, "To1 ");
  EXPECT_EQ(field->active, 1);  // the key presses never counted as a press outside the field
  press("return");
  EXPECT_EQ(field->active, 0);
  EXPECT_FALSE(h.app().keyboard.visible);
  h.frames(1);
  EXPECT_EQ(h.app().keyboard.height, 0);
}

TEST(PhoneKeyboard, DesktopHasNone) {
  AppHarness h;
  h.frames(3);
  EXPECT_FALSE(h.app().world.exists<PhoneKeyboard>());
  h.app().keyboard.show();
  h.frames(1);
  EXPECT_EQ(h.app().keyboard.height, 0);
}

TEST(PhoneKeyboard, ComesBackAfterARestart) {
  HarnessOptions o;
  o.device = DeviceKind::ios;
  AppHarness h(o);
  h.frames(3);
  h.app().request_restart();
  h.frames(3);
  // Exactly one: the restart must neither lose the keyboard nor leave a second one beside it.
  EXPECT_EQ(h.app().world.all<PhoneKeyboard>().size(), 1u);
}

}  // namespace
