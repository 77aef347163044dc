/*
 * Writes the store on a thread of its own, one save at a time. `save` puts the newest request in
 * the single slot `next_`, `run` takes it out, and `write` puts it on disk and queues an outcome
 * for `take_outcomes`. A save that is replaced while it waits in the slot gets no outcome of its
 * own. `m_` guards the state both sides share, and `changed_` wakes whichever side waits for it.
 */
#include "store_writer.h"

#include <filesystem>

#include "../platform/files.h"

std::string store_file_stamp(const std::string& fs_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto size = fs::file_size(fs_path, ec);
  // A missing file has the stamp "", which equals the one set by `expect("")`.
  if (ec) return "";
  auto time = fs::last_write_time(fs_path, ec);
  return std::to_string(size) + ":" +
         std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

StoreWriter::~StoreWriter() {
  release();
  finish();
}

void StoreWriter::expect(std::string stamp) {
  // A write still running would set `stamp_` at its end and undo the new value.
  wait();
  std::lock_guard<std::mutex> lock(m_);
  stamp_ = std::move(stamp);
}

long StoreWriter::save(const std::string& fs_path, std::string bytes) {
  return save(fs_path, TextParts{std::make_shared<const std::string>(std::move(bytes))});
}

long StoreWriter::save(const std::string& fs_path, TextParts parts) {
  std::unique_lock<std::mutex> lock(m_);
  long number = ++saves_;
  // The replaced parts are let go outside the lock: the last hold on a large text frees it.
  std::optional<Save> replaced = std::move(next_);
  next_ = Save{number, fs_path, std::move(parts)};
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
  lock.unlock();
  return number;
}

std::vector<StoreWriter::Outcome> StoreWriter::take_outcomes() {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<Outcome> out;
  out.swap(outcomes_);
  return out;
}

void StoreWriter::wait() {
  files::waiting_for_writes(true);
  {
    std::unique_lock<std::mutex> lock(m_);
    ++waiters_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !next_ && !writing_; });
    --waiters_;
  }
  files::waiting_for_writes(false);
}

void StoreWriter::finish() {
  wait();
  {
    std::lock_guard<std::mutex> lock(m_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    changed_.notify_all();
  }
  // Joined without the lock, because `run` needs it to see `stopping_` and return.
  thread_.join();
  std::lock_guard<std::mutex> lock(m_);
  thread_ = std::thread();
  stopping_ = false;
}

bool StoreWriter::busy() const {
  std::lock_guard<std::mutex> lock(m_);
  return next_ || writing_;
}

void StoreWriter::hold() {
  std::lock_guard<std::mutex> lock(m_);
  held_ = true;
}

void StoreWriter::release() {
  std::lock_guard<std::mutex> lock(m_);
  held_ = false;
  changed_.notify_all();
}

bool StoreWriter::holding() const {
  std::lock_guard<std::mutex> lock(m_);
  return holding_;
}

bool StoreWriter::wait_until_holding() {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait(lock, [&] { return holding_ || (!next_ && !writing_); });
  return holding_;
}

void StoreWriter::run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || next_; });
    // Reached with an empty slot only when stopping, so a save still waiting is written before the
    // thread ends.
    if (!next_) return;
    Save s = std::move(*next_);
    next_.reset();
    writing_ = true;
    // A waiter overrides the hold; otherwise `wait` would never return.
    while (held_ && waiters_ == 0) {
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock);
    }
    holding_ = false;
    write(s, lock);
    writing_ = false;
    changed_.notify_all();
  }
}

// Runs with the lock held on entry and on return; the disk is written without it.
void StoreWriter::write(Save& s, std::unique_lock<std::mutex>& lock) {
  std::string expected = stamp_;
  lock.unlock();
  Outcome o;
  o.save = s.number;
  // Compared before the write, which changes the stamp itself.
  o.changed_elsewhere = store_file_stamp(s.path) != expected;
  std::error_code ec;
  std::vector<std::string_view> views;
  views.reserve(s.parts.size());
  for (const SharedText& part : s.parts) views.push_back(*part);
  if (!files::write_atomic(s.path, views, ec)) {
    o.ok = false;
    o.failure = ec.message();
  }
  // Taken after a failed write too, so the next save is compared with what the disk holds now.
  std::string stamp = store_file_stamp(s.path);
  // The last hold on a replaced row's text frees it here, outside the lock.
  views.clear();
  s.parts.clear();
  lock.lock();
  stamp_ = std::move(stamp);
  outcomes_.push_back(std::move(o));
}
