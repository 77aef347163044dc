// A drawing whose save fails (the disk full, the drawings folder unusable) keeps the file and
// the catalogue cell it had, is logged with its reason and tells the user once; it is never
// reported as saved, and it stays on screen so that the next save can keep it. A clear leaves
// nothing half-written behind at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>

#include "dialogs/dialog.h"
#include "paint_fixture.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Colour magenta = make_colour(200, 0, 200);
const char* not_saved = "The drawing could not be saved";
const char* not_saved_title = "Not saved";

// While it lives, no file of this process may grow beyond a few bytes: writes past that fail
// (EFBIG) as they do on a full disk, for the app's own writes, whoever runs the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_signal_ = SIG_DFL;
};

// While it lives, the drawings folder is a plain file, so nothing can be written into it.
class DrawingsFolderIsAFile {
 public:
  explicit DrawingsFolderIsAFile(const std::string& folder)
      : folder_(std::filesystem::path(folder).parent_path()) {
    std::filesystem::remove_all(folder_);
    files::write_atomic(folder_.string(), "not a folder");
  }
  ~DrawingsFolderIsAFile() {
    std::error_code ec;
    std::filesystem::remove(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
  }
  DrawingsFolderIsAFile(const DrawingsFolderIsAFile&) = delete;
  DrawingsFolderIsAFile& operator=(const DrawingsFolderIsAFile&) = delete;

 private:
  std::filesystem::path folder_;
};

std::vector<std::string> folder_entries(const std::string& fs_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(fs_folder, ec))
    names.push_back(e.path().filename().string());
  return names;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SaveFailureFixture : public PaintFixture {
 public:
  std::vector<Dialog*> not_saved_dialogs() {
    std::vector<Dialog*> out;
    for (auto* d : a().world.all<Dialog>())
      if (d->body_title == not_saved_title && d->body_text.find(not_saved) != std::string::npos)
        out.push_back(d);
    return out;
  }
  void dismiss(Dialog* d) {
    h().frames(12);
    h().tap(static_cast<float>(d->x + d->body_width / 2),
            static_cast<float>(d->y + d->body_height + d->button_height / 2));
    h().frames(12);
  }
  void line(double y) { stroke(screen_w() * 0.2, y, screen_w() * 0.8, y, 12); }
  std::string file_bytes(const std::string& app_path) {
    std::string s;
    files::read_text(app_path, s);
    return s;
  }
};

// While it lives, every write (or every rename) of a file fails with `error`, through the file
// service's seam for a failing disk.
class InjectedFault {
 public:
  InjectedFault(files::Fault kind, int error) { files::inject_fault(kind, error, -1); }
  ~InjectedFault() { files::clear_faults(); }
  InjectedFault(const InjectedFault&) = delete;
  InjectedFault& operator=(const InjectedFault&) = delete;
};

struct FailureCase {
  const char* name;
  enum { file_size_limit, no_space, rename_fails, folder_unusable } how;
  bool had_drawing;
  const char* reason;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class DrawingSaveFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DrawingSaveFailure, KeepsTheOldFileAndColumnTellsOnceAndRetriesLater) {
  const FailureCase& c = GetParam();
  SaveFailureFixture f;
  f.open_row(1);
  f.start_painting();
  f.paint()->brush_colour = magenta;
  std::string path = f.drawing_file(1);
  if (c.had_drawing) {
    f.line(400);
    f.end_painting();
    ASSERT_TRUE(files::exists(path));
    f.start_painting();
  }
  std::string old_bytes = f.file_bytes(path);
  Cell old_cell = f.a().tables.catalogue.get(col::drawing, 1);
  Cell old_stored = f.stored_drawing_cell(1);
  std::size_t saves_before = count_of(f.a().log.text, "Saved the drawing");
  f.line(600);
  {
    std::unique_ptr<FileSizeLimit> limit;
    std::unique_ptr<InjectedFault> fault;
    std::unique_ptr<DrawingsFolderIsAFile> unusable;
    switch (c.how) {
      case FailureCase::file_size_limit: limit = std::make_unique<FileSizeLimit>(64); break;
      case FailureCase::no_space:
        fault = std::make_unique<InjectedFault>(files::Fault::write, ENOSPC);
        break;
      case FailureCase::rename_fails:
        fault = std::make_unique<InjectedFault>(files::Fault::rename, EIO);
        break;
      case FailureCase::folder_unusable:
        unusable =
            std::make_unique<DrawingsFolderIsAFile>(files::to_fs(f.a().storage.drawings_folder));
        break;
    }
    f.press_paint_icon();
    f.h().frames(1);
    // A second failed save while the message is up adds no second message.
    f.paint()->save_drawing();
    EXPECT_EQ(f.not_saved_dialogs().size(), 1u);
  }
  EXPECT_EQ(f.file_bytes(path), old_bytes);
  EXPECT_EQ(files::exists(path), c.had_drawing);
  // No part of the new file is left beside the old one.
  std::vector<std::string> expected;
  if (c.had_drawing) expected.push_back("1.png");
  EXPECT_EQ(folder_entries(files::to_fs(f.a().storage.drawings_folder)), expected);
  EXPECT_EQ(f.a().tables.catalogue.get(col::drawing, 1), old_cell);
  EXPECT_EQ(f.stored_drawing_cell(1), old_stored);
  EXPECT_TRUE(f.log_has(std::string("The drawing of map row 1 could not be saved: ") + c.reason))
      << f.a().log.text;
  EXPECT_EQ(count_of(f.a().log.text, "Saved the drawing"), saves_before);
  // The new stroke is still on screen, to be saved when painting ends again.
  EXPECT_TRUE(f.painted_at(f.screen_w() / 2, 600));

  auto dialogs = f.not_saved_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  f.dismiss(dialogs[0]);
  ASSERT_TRUE(f.not_saved_dialogs().empty());
  f.start_painting();
  f.end_painting();
  EXPECT_EQ(count_of(f.a().log.text, "Saved the drawing"), saves_before + 1);
  EXPECT_EQ(f.a().tables.catalogue.text(col::drawing, 1), path);
  ImageRef saved = f.a().r().load_image(files::to_fs(path));
  ASSERT_TRUE(saved);
  SurfaceRef back = f.a().r().create_surface(saved->width(), saved->height());
  f.a().r().set_target(back.get());
  f.a().r().draw_image(*saved, saved->origin_x, saved->origin_y, 1, 1, 0, c_white, 1);
  f.a().r().set_target(nullptr);
  int y = static_cast<int>(600 - f.paint()->layer_top);
  EXPECT_EQ(f.a().r().read_pixel(back.get(), static_cast<int>(f.screen_w() / 2), y).a, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DrawingSaveFailure,
    ::testing::Values(FailureCase{"FileSizeLimitOverAnOldDrawing", FailureCase::file_size_limit,
                                  true, "File too large"},
                      FailureCase{"FileSizeLimitOnTheFirstDrawing", FailureCase::file_size_limit,
                                  false, "File too large"},
                      FailureCase{"DiskFullOverAnOldDrawing", FailureCase::no_space, true,
                                  "No space left on device"},
                      FailureCase{"RenameFailsOverAnOldDrawing", FailureCase::rename_fails, true,
                                  "Input/output error"},
                      FailureCase{"DrawingsFolderUnusable", FailureCase::folder_unusable, false,
                                  "Not a directory"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DrawingSave, ClearsAwayWhatACrashedWriterLeftOfTheFile) {
  SaveFailureFixture f;
  f.open_row(1);
  f.start_painting();
  f.line(600);
  std::string folder = files::to_fs(f.a().storage.drawings_folder);
  // A temporary of a writer that no longer runs, and the store's, which is not the drawing's.
  files::write_atomic(folder + "1.png.999999999-1.tmp", "half a picture");
  f.end_painting();
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"1.png"});
}

TEST(DrawingSaveFailureForAnotherPanel, TheDrawingStaysInsteadOfFadingIntoTheOldOne) {
  SaveFailureFixture f;
  f.open_row(1);
  f.start_painting();
  f.line(600);
  {
    FileSizeLimit full(64);
    f.a().state<ViewerState>().painting_on = 0;
    f.paint()->arm(Painting::end_for_panel_timer, 1);
    f.h().frames(2);
  }
  f.h().frames(30);
  EXPECT_TRUE(f.paint()->layer);
  EXPECT_EQ(f.paint()->fading, 0);
  EXPECT_EQ(f.paint()->layer_alpha, 1);
  EXPECT_TRUE(f.painted_at(f.screen_w() / 2, 600));
  EXPECT_EQ(f.not_saved_dialogs().size(), 1u);
}

TEST(DrawingClear, LeavesNoFileAndNothingHalfWrittenBeforeTheSave) {
  SaveFailureFixture f;
  f.open_row(1);
  f.start_painting();
  f.line(600);
  f.end_painting();
  ASSERT_TRUE(files::exists(f.drawing_file(1)));
  f.start_painting();
  f.tap_tool(f.tools().clear_x);
  // What a crash now would leave: no file at all, and a catalogue that names none.
  EXPECT_TRUE(folder_entries(files::to_fs(f.a().storage.drawings_folder)).empty());
  EXPECT_EQ(f.stored_drawing_cell(1), Cell(0.0));
  f.paint()->free_layer();
  EXPECT_FALSE(f.paint()->create_paint_surface());
}

}  // namespace
