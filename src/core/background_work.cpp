/*
 * Runs posted jobs on worker threads and hands their results to the thread that calls poll. A job
 * moves from queue_ to running_, and what it returns goes into done_; m_ guards all three. Work
 * and polled completions run with the lock released, so they may call back into the pool. File
 * removal uses the same queue: the path is renamed first and an ordinary job deletes it.
 */
#include "background_work.h"

#include <unistd.h>

#include <algorithm>

#include "../platform/files.h"

namespace {
// Written into names by remove and looked for by set_aside, also in names left by earlier runs, so
// a changed mark would leave those unrecognised.
constexpr const char* removing_mark = ".removing-";
}

BackgroundWork::BackgroundWork(int workers) {
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { run_worker(); });
}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
    queue_.clear();
    for (auto& [id, flag] : running_) flag->store(true);
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  // After the joins no worker touches removing_, so it is read without the lock. It still names
  // the removals whose jobs were cleared from the queue above.
  for (const std::string& path : removing_) files::remove_all(path);
}

BackgroundWork::JobId BackgroundWork::post(int priority, Work work) {
  JobId id;
  {
    std::lock_guard<std::mutex> lock(m_);
    id = next_id_++;
    queue_.push_back(
        Job{id, priority, std::move(work), std::make_shared<std::atomic<bool>>(false)});
  }
  wake_.notify_one();
  return id;
}

void BackgroundWork::cancel(JobId id) {
  // What the dropped completions hold is let go after the lock.
  std::vector<Completion> dropped;
  std::lock_guard<std::mutex> lock(m_);
  std::erase_if(queue_, [id](const Job& j) { return j.id == id; });
  for (auto& [rid, flag] : running_)
    if (rid == id) flag->store(true);
  // A job's reports and its completion alike.
  for (auto it = done_.begin(); it != done_.end();)
    if (it->first == id) {
      dropped.push_back(std::move(it->second));
      it = done_.erase(it);
    } else {
      ++it;
    }
}

void BackgroundWork::Context::report(Completion c) {
  std::lock_guard<std::mutex> lock(pool_.m_);
  // Checked under the lock that cancel takes: a report is either in done_ before the cancel sweeps
  // it, or refused after.
  if (!cancelled_.load() && !pool_.stopping_) pool_.done_.emplace_back(id_, std::move(c));
}

void BackgroundWork::set_priority(JobId id, int priority) {
  std::lock_guard<std::mutex> lock(m_);
  for (auto& j : queue_)
    if (j.id == id) j.priority = priority;
}

void BackgroundWork::poll() {
  std::deque<std::pair<JobId, Completion>> ready;
  {
    std::lock_guard<std::mutex> lock(m_);
    ready.swap(done_);
  }
  for (auto& [id, completion] : ready)
    if (completion) completion();
}

bool BackgroundWork::idle() const {
  std::lock_guard<std::mutex> lock(m_);
  return queue_.empty() && running_.empty() && done_.empty();
}

void BackgroundWork::run_worker() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    // Chosen only when a worker is free, so set_priority counts until then. Ids rise with posting
    // and break ties: of ids 4 and 7 at priority 0 and id 9 at -1, 9 runs first, then 4.
    auto best = std::min_element(queue_.begin(), queue_.end(), [](const Job& a, const Job& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.id < b.id;
    });
    Job job = std::move(*best);
    queue_.erase(best);
    // Entered before the lock is released, so cancel finds the job in one list or the other and
    // idle never misses it.
    running_.emplace_back(job.id, job.cancelled);
    lock.unlock();
    Context context(*this, job.id, *job.cancelled);
    Completion completion = job.work(context);
    // Whatever the work holds (decoded pixels) is let go here, not under the lock.
    job.work = nullptr;
    lock.lock();
    std::erase_if(running_, [&](const auto& r) { return r.first == job.id; });
    if (job.cancelled->load() || stopping_) {
      lock.unlock();
      completion = nullptr;
      lock.lock();
      continue;
    }
    done_.emplace_back(job.id, std::move(completion));
  }
}

bool BackgroundWork::remove(const std::string& app_path, const std::string& aside_folder) {
  if (!files::exists(app_path)) return false;
  std::string aside = app_path;
  if (!aside_folder.empty()) {
    std::size_t name = app_path.find_last_of("\\/");
    aside = aside_folder;
    if (aside.back() != '\\' && aside.back() != '/') aside += '\\';
    aside += name == std::string::npos ? app_path : app_path.substr(name + 1);
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    // Process id and counter keep names apart: process 41 setting data.zip aside twice gives
    // data.zip.removing-41-1 and data.zip.removing-41-2.
    aside += removing_mark + std::to_string(getpid()) + "-" + std::to_string(++removals_);
  }
  // Where it cannot be renamed it is removed here, as it would have been without a worker.
  if (!files::rename(app_path, aside))
    return files::remove_all(app_path) && !files::exists(app_path);
  remove_aside(aside);
  return true;
}

void BackgroundWork::remove_aside(const std::string& app_path) {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Listed before the job is posted and taken off only after the deletion, so the destructor can
    // finish a removal whose job never ran.
    removing_.push_back(app_path);
  }
  post(-1, [this, app_path](Context&) {
    files::remove_all(app_path);
    std::lock_guard<std::mutex> lock(m_);
    std::erase(removing_, app_path);
    return Completion();
  });
}

void BackgroundWork::remove_leftovers(const std::string& app_folder) {
  std::string folder = app_folder;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  for (const std::string& name : files::list_all(app_folder))
    if (set_aside(name)) remove_aside(folder + name);
}

bool BackgroundWork::set_aside(const std::string& name) {
  return name.find(removing_mark) != std::string::npos;
}
