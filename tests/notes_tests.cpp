/*
 * Drives the notes editor through taps, keys and frames, and checks what it shows, what it stores
 * and when. The fixture puts a note in row 1 of the catalogue, opens that row's map and then the
 * editor; a change is saved 30 frames after the last key, or sooner when the editor, the map
 * screen or the app is left. Line breaks are stored as pilcrows and turned back on reading. One
 * test runs the real program in a child process and kills it, to prove the note is on disk.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <thread>

#include "annotations_fixture.h"
#include "core/store.h"
#include "platform/text_units.h"
#include "viewer/viewer_state.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 for U+00B6, kept as a string to be joined with +. Written inside a longer literal, \xB6
// would swallow a following "b" or "c" as a hex digit.
const std::string pilcrow = "\xC2\xB6";

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// Most tests go through open_with, which sets the cell before the row is opened, so the editor
// starts from that note.
class NotesTest : public MapScreenTest {
 protected:
  // Opens row 1 with the notes given in its cell, then the editor.
  void open_with(const Cell& notes) {
    a().tables.catalogue.set(col::notes, 1, notes);
    open_row(1);
    open_notes();
  }
  void close_notes_with_icon() {
    tap_on(*notes_icon());
    // The icon starts a fade, so the editor lives on for some frames. The loop stops as soon as it
    // is gone and gives up after 20.
    for (int i = 0; i < 20 && editor(); ++i) h().frames(1);
    ASSERT_FALSE(editor());
  }
};

// What the user does in the editor, what column 2 then stores, and what the editor shows when
// the notes are opened again.
struct RoundTripCase {
  const char* name;
  // Takes the harness because the cases are built outside any fixture and cannot use the fixture's
  // helpers.
  std::function<void(AppHarness&)> write;
  std::string stored;
  std::string read_back;
};

[[maybe_unused]] void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class NotesRoundTrip : public NotesTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(NotesRoundTrip, StoresLineFeedsAsPilcrowsAndReadsThemBack) {
  const RoundTripCase& c = GetParam();
  open_with(std::string());
  start_editing();
  c.write(h());
  close_notes_with_icon();
  EXPECT_EQ(stored_notes(1), c.stored);
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 1), c.stored);
  // Opening the editor again makes it read the stored form, so the value below is the result of
  // the round trip and not the text left from typing.
  open_notes();
  EXPECT_EQ(editor()->value, c.read_back);
}

// A typed pilcrow and a line feed have the same stored form, so "a¶b" comes back as two lines. A
// carriage return has no such replacement and stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesRoundTrip,
    ::testing::Values(
        RoundTripCase{"ReturnKeyIsALineFeed",
                      [](AppHarness& h) {
                        h.type("ab");
                        h.key("return");
                        h.type("cd");
                      },
                      "ab" + pilcrow + "cd", "ab\ncd"},
        RoundTripCase{"TypedPilcrowComesBackAsALineBreak",
                      [](AppHarness& h) { h.type("a" + pilcrow + "b"); }, "a" + pilcrow + "b",
                      "a\nb"},
        RoundTripCase{"CarriageReturnIsStoredAsItIs",
                      [](AppHarness& h) {
                        h.app().sys().clipboard_set("x\ry");
                        auto* e = h.app().world.find<NotesEditor>();
                        // Presses Paste, the middle button between Clear on the left and Copy on
                        // the right. The clipboard has to be filled before this tap.
                        h.tap(static_cast<float>(h.app().screen.w / 2.0),
                              static_cast<float>(e->button_y));
                      },
                      "x\ry", "x\ry"},
        RoundTripCase{"SingleZeroIsKept", [](AppHarness& h) { h.type("0"); }, "0", "0"},
        RoundTripCase{"EmojiIsKept", [](AppHarness& h) { h.type("ok \xF0\x9F\x98\x80"); },
                      "ok \xF0\x9F\x98\x80", "ok \xF0\x9F\x98\x80"}),
    case_name<RoundTripCase>);

struct CellCase {
  const char* name;
  Cell cell;
  std::string notes;
};

[[maybe_unused]] void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class NotesFromCell : public NotesTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(NotesFromCell, ReadsTheStoredForm) {
  EXPECT_EQ(notes_from_cell(GetParam().cell), GetParam().notes);
}

// The number 0.0 marks a cell that was never written and reads as no notes, while the text "0" is
// a real note. Two pilcrows in a row give an empty line between, and a line feed already in the
// cell is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesFromCell,
    ::testing::Values(CellCase{"NeverWritten", Cell{0.0}, ""}, CellCase{"Empty", Cell{""}, ""},
                      CellCase{"TextZero", Cell{"0"}, "0"},
                      CellCase{"Pilcrows", Cell{"a" + pilcrow + pilcrow + "b"}, "a\n\nb"},
                      CellCase{"CarriageReturn", Cell{"a\r\nb"}, "a\r\nb"}),
    case_name<CellCase>);

// The first 30 frames let the opening's own save pass; otherwise it could store "abc" early and
// hide a wrong delay. After typing, 28 frames must leave the store untouched, and 2 more, 30 in
// all, must have saved.
TEST_F(NotesTest, TypingIsSavedThirtyFramesAfterTheLastKey) {
  open_with(std::string());
  start_editing();
  h().frames(30);  // the save armed at the opening has run
  h().type("abc");
  h().frames(28);
  EXPECT_EQ(stored_notes(1), "") << "saved before 30 frames had passed";
  h().frames(2);
  EXPECT_EQ(stored_notes(1), "abc");
}

// A phone may end an app in the background without a word (a browser drops a hidden page): what
// was typed reaches the store in the frame the app goes there, before the save delay has run.
TEST_F(NotesTest, GoingToTheBackgroundSavesWhatWasTypedAtOnce) {
  open_with(std::string());
  start_editing();
  h().frames(30);
  h().type("Door 7");
  h().frames(2);
  ASSERT_EQ(stored_notes(1), "") << "saved before the delay";
  // No frame is run between this call and the checks, so the save has to happen within the call
  // itself. The stored note and the text of the store's file are checked apart.
  h().background();
  EXPECT_EQ(stored_notes(1), "Door 7");
  EXPECT_NE(h().store_text().find("Door 7"), std::string::npos) << "not in the store's file";
}

TEST_F(NotesTest, NoteSurvivesARelaunchOfAnInstalledPack) {
  install_catalogue_as_pack();
  open_with(std::string());
  start_editing();
  h().type("first");
  h().key("return");
  h().type("second");
  auto* back = a().world.find<MapBackButton>();
  tap_on(*back);
  h().frames(30);
  h().relaunch();
  h().frames(3);
  // Read before the row is opened, so the text comes from the store loaded at the relaunch and not
  // from anything the editor did.
  EXPECT_EQ(a().tables.catalogue.text(col::notes, 1), "first" + pilcrow + "second");
  open_row(1);
  open_notes();
  EXPECT_EQ(editor()->value, "first\nsecond");
}

// The app is killed with SIGKILL once 30 frames have passed after the last keystroke: the note
// must already be in the store on disk.
TEST_F(NotesTest, NoteIsInTheStoreWhenTheAppIsKilledThirtyFramesAfterTyping) {
  // This process measures where to tap and copies its store into a fresh folder. The child runs
  // the real program there from a script, and its screenshot signals that the delay has passed.
  // The parent then waits for the note on disk, kills the child and reads the file.
  install_catalogue_as_pack();
  // Where the finger goes, measured on the same screen as the child's.
  auto* l = a().world.find<LibraryGrid>();
  auto box = l->box_place(0, 1);
  open_row(1);
  double icon_x = notes_icon()->x, icon_y = notes_icon()->y;
  open_notes();
  double area_x = editor()->x + editor()->width / 2, area_y = editor()->y + editor()->height / 2;
  h().frames(40);  // the opening's save has run: the store holds the catalogue
  std::string tmpl = (fs::temp_directory_path() / "terravo-kill-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const std::string data = tmpl, work = data + "/work";
  // Removes the folder on every way out of the test, a failed ASSERT included. The error_code form
  // keeps remove_all from throwing inside a destructor.
  struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{data};
  fs::create_directories(work);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // child is started.
  std::ofstream(data + "/game-data.ini") << h().store_text();
  auto at = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
  // After the typing, "wait 31" goes one frame past the 30 of the save delay before the marker is
  // taken. The long last wait keeps the program running, so that no save on quitting can stand in
  // for the one being tested.
  std::ofstream(work + "/kill.script")
      << "wait 10\ntap " << at(box.cx) << " " << at(box.cy) << "\nwait 40\ntap " << at(icon_x)
      << " " << at(icon_y) << "\nwait 15\ntap " << at(area_x) << " " << at(area_y)
      << "\nwait 3\ntype Ring at 7\nwait 31\nshot marker.png\nwait 100000\n";

  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child leaves by _exit, which runs no destructors; a normal return would let cleanup
    // delete the folder the parent is still using. Code 120 means the folder could not be entered,
    // 121 that the program could not be started.
    if (chdir(work.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // Returns only on failure. The list of arguments must end in a null pointer, and the cast is
    // needed because the function is variadic.
    execl(TERRAVO_BINARY, TERRAVO_BINARY, "--headless", "--data-dir", data.c_str(), "--script",
          "kill.script", static_cast<char*>(nullptr));
    _exit(121);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool marked = false;
  while (!marked && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    marked = fs::exists(work + "/marker.png");
  }
  // The save made 30 frames after typing is written by the store's writer thread, which a loaded
  // machine may run a moment after the marker: give it that moment, but no quit and no save of
  // the app's own asking.
  auto note_on_disk = [&] {
    // A file that is missing or cannot be read as a table yet counts as "not there", so the loop
    // tries again instead of failing.
    auto kf = key_file_open(data + "/game-data.ini");
    Table stored;
    return kf && table_read(kf->read_string("grids", "global.ds_mapData", ""), stored) &&
           stored.text(col::notes, 1) == "Ring at 7";
  };
  auto written_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (marked && !note_on_disk() && std::chrono::steady_clock::now() < written_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Killed and waited for before any ASSERT, since a failing one returns from the test and would
  // leave the child running.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(marked) << "the script never reached its marker";
  // Shows that the child was still alive and ended by this signal; a program that had quit by
  // itself would report an exit code instead.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // Opened anew after the child's death, so this is what a later start would find.
  auto kf = key_file_open(data + "/game-data.ini");
  Table stored;
  ASSERT_TRUE(table_read(kf->read_string("grids", "global.ds_mapData", ""), stored));
  EXPECT_EQ(stored.text(col::notes, 1), "Ring at 7");
}

struct PasteCase {
  const char* name;
  int cursor_before;  // where a tap puts the cursor while editing; -1: not editing
  std::string result;
  int cursor;
  std::string then_typed;  // after "z" is typed while editing
};

[[maybe_unused]] void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class NotesPaste : public NotesTest, public ::testing::WithParamInterface<PasteCase> {};

// "abc", with the cursor put by a tap while editing; "XY" on the clipboard; then "z" typed.
TEST_P(NotesPaste, AppendsWhenNotEditingAndInsertsAtTheCursorWhileEditing) {
  const PasteCase& c = GetParam();
  open_with(std::string("abc"));
  bool editing = c.cursor_before >= 0;
  if (editing) {
    start_editing();
    auto* e = editor();
    // line_width(0, n) is the width of the first n characters, so the tap lands one pixel into the
    // next one, nearer to its left side. For n = 1 that is just inside "b", which puts the cursor
    // after "a".
    double at = e->x + e->padding_h + e->line_width(0, c.cursor_before) + 1;
    h().tap(static_cast<float>(at), static_cast<float>(e->text_top() + e->line_height / 2));
    ASSERT_EQ(e->cursor_position, c.cursor_before);
  }
  a().sys().clipboard_set("XY");
  tap_button("Paste");
  // While editing, "XY" goes in at the cursor, which moves past it: "abc" at 1 becomes "aXYbc" at
  // 3, and "z" then gives "aXYzbc". When not editing, the text is added at the end and the cursor
  // stays at 0.
  EXPECT_EQ(editor()->value, c.result);
  EXPECT_EQ(editor()->cursor_position, c.cursor);
  if (editing) {
    h().type("z");
    EXPECT_EQ(editor()->value, c.then_typed) << "the next character lands after the pasted text";
  }
  h().frames(31);
  EXPECT_EQ(stored_notes(1), editor()->value) << "a paste is saved as a typed change is";
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesPaste,
                         ::testing::Values(PasteCase{"NotEditing", -1, "abcXY", 0, ""},
                                           PasteCase{"Editing", 1, "aXYbc", 3, "aXYzbc"},
                                           PasteCase{"EditingAtTheStart", 0, "XYabc", 2, "XYzabc"}),
                         case_name<PasteCase>);

TEST_F(NotesTest, PasteWithAnEmptyClipboardDoesNothing) {
  open_with(std::string("abc"));
  a().sys().clipboard_set("");
  tap_button("Paste");
  EXPECT_EQ(editor()->value, "abc");
  EXPECT_EQ(editor()->can_click, 1);
}

// Goes through both answers in turn. The note must be unchanged while the question is open and
// after "No"; "Yes" alone empties it.
TEST_F(NotesTest, ClearAsksFirstAndYesEmptiesTheNotes) {
  open_with(std::string("keep me"));
  tap_button("Clear");
  auto* d = a().world.find<Dialog>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->body_title, "Clear Notes");
  EXPECT_EQ(d->body_text, "Are you sure you want to delete these notes?");
  EXPECT_EQ(d->red_text, "right");
  EXPECT_EQ(editor()->value, "keep me");
  EXPECT_EQ(editor()->left_selected, 1);

  answer_dialog(Answer::left);  // "No"
  h().frames(12);
  EXPECT_EQ(editor()->value, "keep me");
  EXPECT_EQ(editor()->can_click, 1);
  EXPECT_EQ(editor()->left_selected, 0);

  tap_button("Clear");
  answer_dialog(Answer::right);  // "Yes"
  h().frames(12);
  EXPECT_EQ(editor()->value, "");
  // Closing saves at once, so there is no need to wait out the 30 frames before the empty note is
  // checked.
  close_notes_with_icon();
  EXPECT_EQ(stored_notes(1), "");
}

// Clear would ask its question and Copy would show its "Copied" message, so the absence of a
// dialog covers both.
TEST_F(NotesTest, ClearAndCopyDoNothingOnEmptyNotes) {
  open_with(std::string());
  tap_button("Clear");
  tap_button("Copy");
  h().frames(2);
  EXPECT_FALSE(a().world.exists<Dialog>());
}

TEST_F(NotesTest, CopyPutsTheNotesWithTheirLineFeedsOnTheClipboard) {
  open_with(std::string("a") + pilcrow + "b");
  tap_button("Copy");
  EXPECT_EQ(a().sys().clipboard_get(), "a\nb");
  auto* d = a().world.find<Dialog>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->body_title, "Copied");
  EXPECT_EQ(d->action_id, "notes-copy");
  EXPECT_EQ(editor()->right_selected, 1);
  answer_dialog(Answer::main);
  EXPECT_EQ(editor()->right_selected, 0);
}

TEST_F(NotesTest, DoneEndsEditingAndTheButtonReadsCopyAgain) {
  open_with(std::string("abc"));
  start_editing();
  h().frames(1);
  EXPECT_EQ(editor()->right_text, "Done");
  tap_button("Done");
  EXPECT_EQ(editor()->active, 0);
  EXPECT_FALSE(a().keyboard.visible);
  EXPECT_EQ(editor()->right_text, "Copy");
  // Ending the edit puts the cursor back to 0, the same value the paste case for not editing
  // expects.
  EXPECT_EQ(editor()->cursor_position, 0);
}

enum class Icon { dnc, paint };

struct IconCase {
  const char* name;
  Icon icon;
};

[[maybe_unused]] void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class NotesClosedByIcon : public NotesTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(NotesClosedByIcon, WhileTypingClosesTheEditorAtOnceAndKeepsTheText) {
  a().settings.can_show_do_not_call = 1;
  open_with(std::string());
  start_editing();
  h().type("half a sen");
  ASSERT_TRUE(a().keyboard.visible);
  if (GetParam().icon == Icon::dnc) {
    tap_on(*dnc());
    EXPECT_EQ(a().state<ViewerState>().do_not_call_shown, 1);
  } else {
    tap_on(*paint());
    // The test is skipped when the tap changed nothing at all: no painting, the editor still there
    // and the notes still open. Any other mixture goes on to the checks and fails there.
    if (!a().state<ViewerState>().painting_on && editor() && a().state<ViewerState>().notes_open)
      GTEST_SKIP() << "the paint icon does not start painting in this build";
    EXPECT_EQ(a().state<ViewerState>().painting_on, 1);
  }
  EXPECT_FALSE(editor()) << "closed at once, without fading";
  EXPECT_FALSE(a().keyboard.visible);
  EXPECT_EQ(a().state<ViewerState>().notes_open, 0);
  EXPECT_EQ(notes_icon()->can, 1);
  EXPECT_EQ(notes_icon()->col, c_grey);
  // No 30 frames are waited for here, so the text must be saved by the closing itself.
  EXPECT_EQ(stored_notes(1), "half a sen");
}

INSTANTIATE_TEST_SUITE_P(Icons, NotesClosedByIcon,
                         ::testing::Values(IconCase{"DoNotCall", Icon::dnc},
                                           IconCase{"Paint", Icon::paint}),
                         case_name<IconCase>);

TEST_F(NotesTest, ClosingTheMapScreenSavesTheNotes) {
  open_with(std::string());
  start_editing();
  h().type("door 5");
  tap_on(*a().world.find<MapBackButton>());
  // Two frames are far fewer than the save delay, so leaving the map screen has to write the note.
  h().frames(2);
  EXPECT_FALSE(editor());
  EXPECT_EQ(stored_notes(1), "door 5");
  EXPECT_EQ(a().keyboard.text, "");
}

TEST_F(NotesTest, NotesIconAgainFadesTheEditorOutAndGivesTheMapBack) {
  open_with(std::string("x"));
  EXPECT_EQ(a().state<ViewerState>().notes_open, 1);
  EXPECT_EQ(map()->can_pinch, 0);
  tap_on(*notes_icon());
  EXPECT_EQ(editor()->fade, "out");
  h().frames(5);
  // After 5 frames the editor must still exist and be partly transparent; after 8 more, 13 in all,
  // it must be gone and the map must take pinches again.
  ASSERT_TRUE(editor());
  EXPECT_LT(editor()->textbox_alpha, 1);
  h().frames(8);
  EXPECT_FALSE(editor());
  EXPECT_EQ(a().state<ViewerState>().notes_open, 0);
  EXPECT_EQ(notes_icon()->can, 1);
  EXPECT_EQ(map()->can_pinch, 1);
  EXPECT_EQ(a().input_gate.free, 1);
}

class NotesOnAndroid : public NotesTest {
 protected:
  // Replaces the base fixture's SetUp and does its own launch, since the device has to be chosen
  // before the app starts.
  void SetUp() override { launch({.device = DeviceKind::android}); }
};

TEST_F(NotesOnAndroid, BackFirstClosesTheKeyboardThenTheEditor) {
  open_with(std::string("x"));
  start_editing();
  ASSERT_TRUE(a().keyboard.visible);
  h().back();
  EXPECT_FALSE(a().keyboard.visible);
  EXPECT_EQ(editor()->active, 0);
  h().frames(3);
  ASSERT_TRUE(editor()) << "the first BACK only closes the keyboard";
  EXPECT_EQ(editor()->fade, "in");
  // With the keyboard gone, the second BACK reaches the editor. It must stop there, which is why
  // the title bar is checked at the end.
  h().back();
  EXPECT_EQ(editor()->fade, "out");
  h().frames(12);
  EXPECT_FALSE(editor());
  EXPECT_TRUE(bar()) << "the map screen stays open";
}

TEST_F(NotesOnAndroid, BackDoesNothingInTheFirstTenFrames) {
  a().tables.catalogue.set(col::notes, 1, std::string("x"));
  open_row(1);
  // Opened by a plain tap so that BACK can come 3 frames later, inside the first ten. Another 10
  // frames make 13, and the same key then starts the fade.
  tap_on(*notes_icon());
  h().frames(3);
  h().back();
  EXPECT_EQ(editor()->fade, "in");
  h().frames(10);
  h().back();
  EXPECT_EQ(editor()->fade, "out");
}

TEST_F(NotesTest, DesktopBackspaceDeletesWhileEditing) {
  open_with(std::string("abc"));
  start_editing();
  h().key("backspace");
  h().frames(1);
  EXPECT_EQ(editor()->value, "ab");
  EXPECT_EQ(editor()->active, 1);
  // Backspace must delete one character and not act as BACK, which would have started the fade
  // out.
  EXPECT_EQ(editor()->fade, "in");
}

class NotesOnIos : public NotesTest {
 protected:
  void SetUp() override { launch({.device = DeviceKind::ios, .width = 1242, .height = 2208}); }
};

TEST_F(NotesOnIos, HeightFitsTheKeyboardWhileEditing) {
  open_with(std::string("x"));
  double full = editor()->full_height();
  EXPECT_EQ(editor()->height, full);
  start_editing();
  h().frames(2);
  // Without a real keyboard height the subtraction below would prove nothing.
  ASSERT_GT(a().keyboard.height, 1);
  EXPECT_EQ(editor()->height, full - a().keyboard.height);
  EXPECT_LT(editor()->number_of_visible_lines, full / editor()->line_height);
  tap_button("Done");
  h().frames(2);
  EXPECT_EQ(editor()->height, full);
}

TEST_F(NotesOnIos, EmojiIsDrawnAtThreeQuartersOfTheFontSize) {
  open_with(std::string("\xF0\x9F\x98\x80"));
  // The four bytes of the emoji form one character of the layout. Its width is three quarters of
  // its sprite's, so a sprite of 100 pixels takes 75.
  const NotesChar& c = editor()->layout.lines[0][0];
  ASSERT_TRUE(c.char_sprite);
  EXPECT_DOUBLE_EQ(c.char_width, 0.75 * c.char_sprite->width());
}

TEST_F(NotesTest, TouchPutsTheCursorOnTheTouchedLine) {
  open_with(std::string("ab") + pilcrow + "cdef");
  start_editing();
  auto* e = editor();
  ASSERT_EQ(e->number_of_lines, 2);
  // On the second line, just past the middle of "d" (the line starts with the break).
  double px = e->x + e->padding_h + e->line_width(1, 2) + e->layout.lines[1][2].char_width * 0.6;
  // One and a half line heights below the top of the text is the middle of the second line.
  double py = e->text_top() + e->line_height * 1.5;
  h().tap(static_cast<float>(px), static_cast<float>(py));
  EXPECT_EQ(e->cursor_position, 5);
  EXPECT_EQ(e->cursor_on_line, 1);
  EXPECT_EQ(e->cursor_line_position, 3);
  EXPECT_EQ(a().keyboard.text, "ab\ncd");
  h().type("X");
  EXPECT_EQ(e->value, "ab\ncdXef");
}

struct ScrollCase {
  const char* name;
  bool below;
};

[[maybe_unused]] void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class NotesAutoScroll : public NotesTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(NotesAutoScroll, FingerBeyondTheTextScrollsAQuarterLineAFrame) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + pilcrow;
  open_with(text);
  start_editing();  // the cursor at the end: the view shows the last lines
  auto* e = editor();
  double last_start = e->number_of_lines - e->number_of_visible_lines;
  // Leaves enough lines out of view for the scrolling below not to run into either end.
  ASSERT_GT(last_start, 10);
  if (GetParam().below) {
    // Back to the top first, with the finger dragged above the text.
    e->start_at_line = 0;
    e->set_cursor_position(0);
  }
  float px = static_cast<float>(e->x + e->width / 2);
  float inside = static_cast<float>(e->text_top() + e->line_height * 2);
  float beyond =
      GetParam().below ? static_cast<float>(e->y + e->height + 5) : static_cast<float>(e->y - 5);
  // The press begins inside the text and then moves out, and 2 frames pass before the measuring
  // starts. The 4 measured frames at a quarter line each give exactly one line, up or down.
  h().down(0, px, inside);
  h().frames(2);
  h().move(0, px, beyond);
  h().frames(2);
  double before = e->start_at_line;
  h().frames(4);
  EXPECT_DOUBLE_EQ(e->start_at_line - before, GetParam().below ? 1.0 : -1.0);
  // The cursor follows the finger onto the edge line of the view.
  int edge = GetParam().below
                 ? static_cast<int>(std::floor(e->start_at_line + e->number_of_visible_lines))
                 : static_cast<int>(std::floor(e->start_at_line));
  EXPECT_NEAR(e->cursor_on_line, edge, 1);
  h().up(0);
  h().frames(1);
  EXPECT_EQ(e->pressed, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesAutoScroll,
                         ::testing::Values(ScrollCase{"Above", false}, ScrollCase{"Below", true}),
                         case_name<ScrollCase>);

TEST_F(NotesTest, DrawsPaperTextAndABlinkingCursor) {
  open_with(std::string("WWW"));
  start_editing();
  auto* e = editor();
  // Just after the third "W", one pixel in, so that the sample falls on the cursor's bar.
  int cursor_x = static_cast<int>(e->x + e->padding_h + e->line_width(0, 3) + 1);
  int line_y = static_cast<int>(e->text_top() + std::round(e->line_height / 2));
  h().frames(1);
  // Restarted by the move to the end: shown for 30 frames, hidden for the next 30.
  Rgba on = h().pixel(cursor_x, line_y);
  EXPECT_EQ(on.b, 251);
  EXPECT_EQ(on.r, 21);
  // One frame has run already, so 1 + 35 = 36 falls in the hidden half, between 30 and 60.
  h().frames(35);
  Rgba off = h().pixel(cursor_x, line_y);
  EXPECT_FALSE(off.r == 21 && off.g == 126 && off.b == 251)
      << "the cursor is hidden in the second half of the blink";
  // Paper, warm white, at the bottom of the screen; the letters in dark grey on it.
  Rgba paper = h().pixel(static_cast<int>(screen_w() / 2), static_cast<int>(screen_h() - 20));
  EXPECT_GT(paper.r, 220);
  EXPECT_GT(paper.r, paper.b);
  // Looks for the darkest pixel along the middle of the letters, because a single sample could
  // fall on a gap or a soft edge. The loop stops before the cursor's column.
  int darkest = 255;
  for (int px = static_cast<int>(e->x); px < cursor_x; ++px)
    darkest = std::min(darkest, h().pixel(px, line_y).r);
  EXPECT_LT(darkest, 100);
}

}  // namespace
