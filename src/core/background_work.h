#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Work that runs on a small pool of worker threads (image decoding) and reports back on the frame
// loop: a job's work runs on a worker and returns its completion, which `poll` runs on the frame
// thread, once per frame, in the order the jobs finished. A cancelled job's completion is never
// run. The pool's destructor cancels what is left and joins the workers.
class BackgroundWork {
 public:
  using JobId = long;
  using Completion = std::function<void()>;

  // What a job's work is given: its cancel flag, and a way to hand the frame thread a first
  // result (a picture's first level) while it goes on.
  class Context {
   public:
    Context(BackgroundWork& pool, JobId id, const std::atomic<bool>& cancelled)
        : pool_(pool), id_(id), cancelled_(cancelled) {}
    const std::atomic<bool>& cancelled() const { return cancelled_; }
    // Queues a completion now, before the job's own; dropped too if the job is cancelled.
    void report(Completion c);

   private:
    BackgroundWork& pool_;
    JobId id_;
    const std::atomic<bool>& cancelled_;
  };
  using Work = std::function<Completion(Context& job)>;

  explicit BackgroundWork(int workers = 2);
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Queues a job; lower priorities run first, jobs of one priority in the order posted.
  JobId post(int priority, Work work);
  // A queued job is dropped; a running one sees its flag set. Either way its completion is not
  // run. Unknown or finished ids are ignored.
  void cancel(JobId id);
  // Moves a job that has not started yet to another priority.
  void set_priority(JobId id, int priority);
  // Runs the completions of the jobs that finished since the last call. Frame thread only.
  void poll();
  // No job queued, running or waiting for its completion.
  bool idle() const;

  // Removes a file, or a folder with all it holds, off the calling thread: the path is renamed
  // aside first ("NAME.removing-N", into `aside_folder`, a folder on the same file system, or
  // else its own), so that its name is free and nothing shows under it or in the folder it was
  // in when this returns, and a worker then removes it (unlinking a file of hundreds of
  // megabytes keeps the file system busy for tens of milliseconds). Removals still queued when
  // the pool ends are done then. A path that cannot be renamed is removed at once. False, as for
  // a file removed at once, when there was nothing at the path or it could not be removed.
  bool remove(const std::string& app_path, const std::string& aside_folder = "");
  // Removes what earlier runs left renamed aside in `app_folder` (a process ended before its
  // workers removed it), on a worker too.
  void remove_leftovers(const std::string& app_folder);
  // Whether `name`, a file's or folder's name or a path, is one that `remove` set aside.
  static bool set_aside(const std::string& name);

 private:
  struct Job {
    JobId id;
    int priority;
    Work work;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  void run_worker();
  void remove_aside(const std::string& app_path);

  mutable std::mutex m_;
  std::condition_variable wake_;
  std::vector<Job> queue_;
  std::vector<std::pair<JobId, std::shared_ptr<std::atomic<bool>>>> running_;
  std::deque<std::pair<JobId, Completion>> done_;
  JobId next_id_ = 1;
  std::vector<std::string> removing_;  // paths renamed aside that no worker has removed yet
  long removals_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
