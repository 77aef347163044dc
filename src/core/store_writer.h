#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../platform/table.h"

// The size and modification time of a file, as one text; "" when there is no file.
std::string store_file_stamp(const std::string& fs_path);

// Writes the settings store's bytes to its file on a thread of its own, so that the frame that
// saves only hands the bytes over and never waits for the disk. One write runs at a time and the
// writes keep the order they were handed over in; bytes that wait while a write runs are replaced
// by newer ones, so that only the newest bytes are written next. The outcome of every write
// comes back through `take_outcomes`, which the frame loop's poll step calls.
//
// The writer alone reads and updates the file's stamp while it writes: before each write it
// checks that the file still has the stamp of the app's last read or write, and after it takes
// the new one. The frame thread sets the stamp only through `expect`, which waits for the writer.
class StoreWriter {
 public:
  struct Outcome {
    long save = 0;  // the save reported (a replaced save is reported by the one that replaced it)
    bool ok = true;
    std::string failure;  // why the write failed
    // Before the write, the file was not as the app last read or wrote it: something else
    // changed or removed it.
    bool changed_elsewhere = false;
  };

  StoreWriter() = default;
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // The file's stamp as the app just read it (no write is then waiting or running).
  void expect(std::string stamp);
  // Hands over the whole store's text for the file at `fs_path`, as parts that never change
  // (shared with the store in memory, not copied); starts the writer thread when it is not
  // running. Returns the save's number (counted from 1 over the writer's life).
  long save(const std::string& fs_path, TextParts parts);
  long save(const std::string& fs_path, std::string bytes);
  // The outcomes of the writes that ended since the last call, in the order of the saves.
  std::vector<Outcome> take_outcomes();
  // Waits until every save handed over has been written or has failed.
  void wait();
  // Waits as `wait` does, then ends the writer thread; the next save starts it again.
  void finish();
  // A save waits or is being written.
  bool busy() const;

  // A seam for tests of a slow disk: while held, the writer stops before each write until the
  // hold is released or someone waits for the writer (`wait`, `finish`); a frame that does not
  // wait therefore leaves the write stopped. `holding` tells whether a write is stopped there.
  void hold();
  void release();
  bool holding() const;
  // Waits until a write is stopped at the hold (true), or until the writer has nothing left to
  // write without having stopped (false).
  bool wait_until_holding();

 private:
  struct Save {
    long number = 0;
    std::string path;
    TextParts parts;
  };
  void run();
  void write(Save& s, std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_;
  std::condition_variable changed_;
  std::optional<Save> next_;  // the bytes that wait; newer ones replace them
  bool writing_ = false;
  std::vector<Outcome> outcomes_;
  std::string stamp_;
  long saves_ = 0;
  bool stopping_ = false;
  bool held_ = false, holding_ = false;
  int waiters_ = 0;
  std::thread thread_;
};
