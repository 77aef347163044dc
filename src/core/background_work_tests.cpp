#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "background_work.h"

namespace {

// Holds a worker until released.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  // Both flags only go from false to true and the waits test them, so an entry or release that
  // comes before the matching wait is not lost.
  bool open = false, entered = false;
  void pass() {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void wait_entered() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
};

void poll_until_idle(BackgroundWork& w) {
  // Gives up after 5000 rounds, at least five seconds of sleeping, and leaves the verdict to the
  // expectations that follow.
  for (int i = 0; i < 5000 && !w.idle(); ++i) {
    w.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  w.poll();
}

}  // namespace

TEST(BackgroundWork, RunsLowerPrioritiesFirstAndCompletesOnThePollingThread) {
  BackgroundWork w(1);
  Gate gate;
  std::vector<int> order;
  std::thread::id completed_on;
  // Occupies the only worker, so that the three jobs below are all queued before it chooses among
  // them.
  w.post(0, [&](BackgroundWork::Context&) -> BackgroundWork::Completion {
    gate.pass();
    return [] {};
  });
  gate.wait_entered();
  // Neither this order nor its reverse is 1, 2, 3, so only sorting by priority gives the expected
  // result.
  for (int p : {3, 1, 2})
    w.post(p, [&, p](BackgroundWork::Context&) -> BackgroundWork::Completion {
      return [&, p] {
        order.push_back(p);
        completed_on = std::this_thread::get_id();
      };
    });
  gate.release();
  poll_until_idle(w);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(completed_on, std::this_thread::get_id());
}

TEST(BackgroundWork, CancelledJobsNeverComplete) {
  BackgroundWork w(1);
  Gate gate;
  bool saw_cancel = false, queued_ran = false, completed = false;
  auto running = w.post(0, [&](BackgroundWork::Context& job) -> BackgroundWork::Completion {
    gate.pass();
    // Runs after both cancels, because the gate opens only then. The worker's later use of the
    // pool's mutex makes this plain bool visible to the test once the pool is idle.
    saw_cancel = job.cancelled().load();
    return [&] { completed = true; };
  });
  gate.wait_entered();
  auto queued = w.post(0, [&](BackgroundWork::Context&) -> BackgroundWork::Completion {
    queued_ran = true;
    return [&] { completed = true; };
  });
  w.cancel(queued);
  w.cancel(running);
  gate.release();
  poll_until_idle(w);
  EXPECT_TRUE(saw_cancel);
  EXPECT_FALSE(queued_ran);
  EXPECT_FALSE(completed);
}

// The pool's end tells a running job to stop and waits for it.
TEST(BackgroundWork, DestructionStopsAndJoinsARunningJob) {
  std::atomic<bool> stopped{false};
  Gate gate;
  {
    BackgroundWork w(2);
    w.post(0, [&](BackgroundWork::Context& job) -> BackgroundWork::Completion {
      gate.pass();
      while (!job.cancelled().load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Reached only through the flag that the destructor sets, as nothing here calls `cancel`;
      // without it the join would wait forever.
      stopped = true;
      return [] {};
    });
    gate.wait_entered();
    gate.release();
  }
  EXPECT_TRUE(stopped);
}

// A job's first result reaches the frame thread before its last; a cancelled job's reach it
// not at all.
TEST(BackgroundWork, ReportsComeBeforeTheCompletionAndNotAfterACancel) {
  BackgroundWork w(1);
  std::vector<std::string> seen;
  w.post(0, [&](BackgroundWork::Context& job) -> BackgroundWork::Completion {
    job.report([&] { seen.push_back("preview"); });
    return [&] { seen.push_back("done"); };
  });
  poll_until_idle(w);
  EXPECT_EQ(seen, (std::vector<std::string>{"preview", "done"}));
  seen.clear();
  Gate gate;
  auto id = w.post(0, [&](BackgroundWork::Context& job) -> BackgroundWork::Completion {
    gate.pass();
    job.report([&] { seen.push_back("preview"); });
    return [&] { seen.push_back("done"); };
  });
  gate.wait_entered();
  // The job is held before its report, so this covers a report made after the cancel.
  w.cancel(id);
  gate.release();
  poll_until_idle(w);
  EXPECT_TRUE(seen.empty());
}

// A job that has reported and finished before it is cancelled, both its results still waiting for
// the poll: neither of them runs.
TEST(BackgroundWork, ACancelDropsEveryResultAFinishedJobLeft) {
  BackgroundWork w(1);
  std::vector<std::string> seen;
  auto first = w.post(0, [&](BackgroundWork::Context& job) -> BackgroundWork::Completion {
    job.report([&] { seen.push_back("first preview"); });
    return [&] { seen.push_back("first done"); };
  });
  // The one worker takes the next job only once the first one's results are queued.
  Gate gate;
  w.post(0, [&](BackgroundWork::Context&) -> BackgroundWork::Completion {
    gate.pass();
    return [&] { seen.push_back("second done"); };
  });
  gate.wait_entered();
  // The first job has left `running_` and nothing has polled yet, so its two results can only be
  // removed from `done_`.
  w.cancel(first);
  gate.release();
  poll_until_idle(w);
  EXPECT_EQ(seen, (std::vector<std::string>{"second done"}));
}

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "terravo-removal-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
  void file(const std::string& name, std::size_t bytes = 1 << 20) const {
    std::ofstream(path / name, std::ios::binary) << std::string(bytes, 'z');
  }
  // The names in the folder that a removal renamed aside.
  int aside() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(path))
      n += e.path().filename().string().find(".removing-") != std::string::npos;
    return n;
  }
  bool empty() const { return fs::is_empty(path); }
};

}  // namespace

// The caller gets the name back at once while the worker is still busy; the worker removes the
// file and the folder, with all it holds, once it is free.
TEST(BackgroundRemoval, TheNameIsFreeAtOnceAndAWorkerRemovesTheRest) {
  Folder d;
  d.file("data.zip");
  fs::create_directories(d.path / "Update" / "Maps.old" / "Drawings");
  d.file("Update/Maps.old/a.jpg");
  d.file("Update/Maps.old/Drawings/a.png");
  BackgroundWork w(1);
  Gate gate;
  w.post(0, [&](BackgroundWork::Context&) -> BackgroundWork::Completion {
    gate.pass();
    return {};
  });
  gate.wait_entered();
  EXPECT_TRUE(w.remove((d.path / "data.zip").string()));
  // A folder inside another is set aside in the folder named for it.
  EXPECT_TRUE(w.remove((d.path / "Update" / "Maps.old").string(), d.path.string()));
  EXPECT_FALSE(fs::exists(d.path / "data.zip"));
  EXPECT_TRUE(fs::is_empty(d.path / "Update"));
  // The only worker is held: both wait, renamed aside, so nothing was removed on this thread.
  EXPECT_EQ(d.aside(), 2);
  // The name is free for a new file at once, which the removal leaves alone.
  d.file("data.zip", 10);
  gate.release();
  poll_until_idle(w);
  EXPECT_EQ(d.aside(), 0);
  EXPECT_TRUE(fs::exists(d.path / "data.zip"));
  EXPECT_EQ(fs::file_size(d.path / "data.zip"), 10u);
}

TEST(BackgroundRemoval, NothingAtThePathIsNoRemoval) {
  Folder d;
  BackgroundWork w(1);
  EXPECT_FALSE(w.remove((d.path / "data.zip").string()));
  poll_until_idle(w);
  EXPECT_TRUE(d.empty());
}

// Removals still queued when the pool ends are done then, not left behind.
TEST(BackgroundRemoval, ThePoolsEndFinishesQueuedRemovals) {
  Folder d;
  d.file("data.zip");
  Gate gate;
  std::thread releaser;
  {
    BackgroundWork w(1);
    w.post(0, [&](BackgroundWork::Context&) -> BackgroundWork::Completion {
      gate.pass();
      return {};
    });
    gate.wait_entered();
    EXPECT_TRUE(w.remove((d.path / "data.zip").string()));
    // Let the worker go only once the pool's end has begun and dropped what was queued.
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      gate.release();
    });
  }
  releaser.join();
  EXPECT_TRUE(d.empty());
}

// What a process that ended first left renamed aside is removed; nothing else is.
TEST(BackgroundRemoval, LeftoversOfAnEarlierRunAreRemoved) {
  Folder d;
  d.file("data.zip.removing-41-1");
  fs::create_directories(d.path / "Maps.old.removing-41-2" / "Drawings");
  d.file("Maps.old.removing-41-2/Drawings/a.png");
  d.file("data.zip");
  d.file("removing.jpg");
  BackgroundWork w(1);
  w.remove_leftovers(d.path.string());
  poll_until_idle(w);
  EXPECT_EQ(d.aside(), 0);
  EXPECT_TRUE(fs::exists(d.path / "data.zip"));
  EXPECT_TRUE(fs::exists(d.path / "removing.jpg"));
}
