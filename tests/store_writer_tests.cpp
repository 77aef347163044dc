// The store's file is written by the writer thread: frames go on while it writes, what waits
// for it (going to the background, quit, restart, the app's end, deleting the store) finds the
// last save on disk, and a write that fails there is retried.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "core/script_player.h"
#include "core/store.h"
#include "harness.h"
#include "platform/files.h"
#include "platform/key_file.h"

namespace fs = std::filesystem;

namespace {

// The store's file as it is now, read without waiting for the writer.
double on_disk(AppHarness& h, const char* key, double def = -1) {
  return key_file_open(h.data_dir() + "/game-data.ini")->read_real("data", key, def);
}

int store_lines_with(const App& a, const std::string& text) {
  int n = 0;
  for (std::size_t p = a.log.text.find(text); p != std::string::npos;
       p = a.log.text.find(text, p + 1))
    ++n;
  return n;
}

// A save that the frame hands to the writer, held there as a slow disk holds it: the writer
// stops before the write until something waits for it.
class HeldStoreWrite : public testing::Test {
 protected:
  HeldStoreWrite() : h(options()) {}
  static HarnessOptions options() {
    HarnessOptions o;
    o.settle_store = false;
    return o;
  }
  void SetUp() override {
    h.frames(2);
    store_settle();
    ASSERT_EQ(on_disk(h, "box_number_width"), 8);
    h.app().store_writer.hold();
    h.app().frame_end_save.key("data", "box_number_width", 5.0);
    h.frames(1);
    ASSERT_TRUE(h.app().store_writer.wait_until_holding()) << "the frame waited for its write";
    ASSERT_EQ(on_disk(h, "box_number_width"), 8) << "the held write reached the disk";
  }
  void TearDown() override { h.app().store_writer.release(); }
  AppHarness h;
};

TEST_F(HeldStoreWrite, FramesGoOnWhileTheWriteIsHeld) {
  long frame = h.app().frame_number();
  for (int i = 0; i < 10; ++i) {
    h.app().frame_end_save.key("data", "box_number_width", 6.0 + i);
    h.frames(1);
  }
  EXPECT_EQ(h.app().frame_number(), frame + 10);
  EXPECT_TRUE(h.app().store_writer.holding()) << "a frame waited for the writer";
  EXPECT_EQ(on_disk(h, "box_number_width"), 8);
  h.app().store_writer.release();
  store_settle();
  // The held save, then the newest bytes: the last frame's value.
  EXPECT_EQ(on_disk(h, "box_number_width"), 15);
}

// A script's store condition reads the file once the writer has written what the app saved.
TEST_F(HeldStoreWrite, AScriptReadsTheStoreAsTheAppSavedIt) {
  auto player = std::make_unique<ScriptPlayer>();
  player->set_screen(h.app().screen.w, h.app().screen.h);
  std::string error;
  ASSERT_TRUE(player->load_text("expect store data box_number_width 5\n", error)) << error;
  h.app().set_script(std::move(player));
  for (int i = 0; i < 5 && !h.app().script()->finished(); ++i) h.frames(1);
  EXPECT_EQ(h.app().script()->failure(), "");
  EXPECT_TRUE(h.app().script()->finished());
}

// Each of these goes on only once the file holds the held save.
struct WaitCase {
  const char* name;
  std::function<void(AppHarness&)> act;
  double stored;  // what the file holds afterwards (-1: no file)
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class StoreWriteWaitedFor : public HeldStoreWrite, public testing::WithParamInterface<WaitCase> {};

TEST_P(StoreWriteWaitedFor, TheFileHoldsTheLastSave) {
  GetParam().act(h);
  if (GetParam().stored < 0) {
    EXPECT_FALSE(fs::exists(h.data_dir() + "/game-data.ini"));
    // Nothing the writer still held comes back later.
    h.app().store_writer.release();
    h.frames(2);
    store_settle();
    EXPECT_FALSE(fs::exists(h.data_dir() + "/game-data.ini"));
    return;
  }
  EXPECT_EQ(on_disk(h, "box_number_width"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreWriteWaitedFor,
    testing::Values(WaitCase{"GoingToTheBackground",
                             [](AppHarness& h) {
                               h.app().events.push(Event{EventKind::background});
                               h.frames(1);
                             },
                             5},
                    WaitCase{"Quit",
                             [](AppHarness& h) {
                               h.app().request_quit();
                               h.frames(1);
                             },
                             5},
                    WaitCase{"Restart",
                             [](AppHarness& h) {
                               h.app().request_restart();
                               h.frames(1);
                               // The new start read the held save back.
                               EXPECT_EQ(h.app().settings.box_number_width, 5);
                             },
                             5},
                    WaitCase{"TheAppsEnd", [](AppHarness& h) { h.relaunch(); }, 5},
                    WaitCase{"DeletingTheStore", [](AppHarness&) { EXPECT_TRUE(store_delete()); },
                             -1}),
    [](const testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

// A write that fails on the writer is logged once, the store in memory keeps the change, the
// retries write it again and the file gets it once the disk has room.
TEST(StoreWriterFailure, AWriteThatFailsIsRetriedLoggedOnceAndTheStoreKeepsTheChange) {
  AppHarness h;
  h.frames(2);
  files::inject_fault(files::Fault::write, ENOSPC, -1);
  h.app().frame_end_save.key("data", "box_number_width", 6.0);
  h.frames(40);  // the first write and the retries after 1, 2, 4, 8 and 16 frames fail
  EXPECT_EQ(on_disk(h, "box_number_width"), 8);
  EXPECT_EQ(store_open().read_real("data", "box_number_width", -1), 6);
  EXPECT_TRUE(store_open().unsaved());
  EXPECT_EQ(store_lines_with(h.app(), "could not be written (No space left on device)"), 1)
      << h.app().log.text;
  files::clear_faults();
  h.frames(40);  // the next retry, at most 32 frames later, finds room
  files::clear_faults();
  EXPECT_EQ(on_disk(h, "box_number_width"), 6);
  EXPECT_FALSE(store_open().unsaved());
  EXPECT_EQ(store_lines_with(h.app(), "written after an earlier write failed"), 1);
  EXPECT_EQ(store_lines_with(h.app(), "could not be written"), 1);
}

// A caller that must know the outcome waits for its write and learns of the failure.
TEST(StoreWriterFailure, ASaveThatWaitsIsToldOfTheFailure) {
  AppHarness h;
  h.frames(2);
  files::inject_fault(files::Fault::write, ENOSPC, 1);
  KeyFile& kf = store_open();
  kf.write_real("data", "box_number_width", 3);
  EXPECT_FALSE(store_close_and_wait(kf));
  EXPECT_EQ(on_disk(h, "box_number_width"), 8);
  kf.write_real("data", "box_number_width", 4);
  EXPECT_TRUE(store_close_and_wait(kf));
  EXPECT_EQ(on_disk(h, "box_number_width"), 4);
  files::clear_faults();
}

}  // namespace
