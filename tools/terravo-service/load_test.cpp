// terravo-service-load: puts the service under load on loopback and reports what it saw.
//
// It starts the real service on 127.0.0.1 with a fresh root folder, then runs two phases:
//   1. downloads: many clients at once fetch a large pack from start to end in byte ranges;
//   2. validation: validation requests at a fixed rate for a fixed time.
// Every answer is checked (status, range, bytes, validation answer). It reports failures, time
// to first byte (50th and 99th percentile, maximum) and the service's resident memory, and exits
// non-zero when a request failed or the 99th percentile reached 50 ms. Counts and times are
// bounded; nothing leaves the machine.
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The defaults are the full run; main changes some of them from the command line before any thread
// starts, and after that they are only read.
struct Settings {
  int clients = 100;
  std::size_t pack_bytes = 50u << 20;
  // With the defaults a client needs 13 ranges for the pack: twelve of 4 MiB and a last one of 2
  // MiB.
  std::size_t range_bytes = 4u << 20;
  // Each client's receiving speed: 100 clients at 12 MB/s fill a 10 Gbit/s link. 0: unlimited,
  // which on loopback makes the test one of the machine's CPUs rather than of the service.
  curl_off_t client_bytes_per_second = 12'000'000;
  int client_threads = 4;
  // Must not be zero, because run_validation divides by it to get the gap between requests.
  int rate = 1000;  // validation requests a second
  int seconds = 30;
  int validation_handles = 64;             // requests in flight at most
  bool connection_per_validation = false;  // otherwise the handles keep their connections
  // Limits the whole download phase, while each single range has its own 60 second timeout in
  // Downloader::prepare.
  std::chrono::seconds download_deadline{120};
};

// Owns one curl transfer handle. Reusing the same handle for later requests is what lets curl keep
// its settings and reuse connections.
struct Easy {
  std::unique_ptr<CURL, void (*)(CURL*)> handle{curl_easy_init(), &curl_easy_cleanup};
};

// Owns a curl multi handle, which drives many transfers from one thread. Transfers must be removed
// from it before either side is cleaned up, so both run functions end with a removal loop.
struct Multi {
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> handle{curl_multi_init(), &curl_multi_cleanup};
};

// Times to first byte, in milliseconds, gathered from all threads.
class Latencies {
 public:
  void add(double ms) {
    std::lock_guard lock(mutex_);
    values_.push_back(ms);
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return values_.size();
  }
  // Nearest-rank percentile without interpolation; 0 when nothing was recorded. It works on a copy
  // because nth_element reorders its input.
  double percentile(double p) {
    std::lock_guard lock(mutex_);
    if (values_.empty()) return 0;
    std::vector<double> v = values_;
    // With 250 values, p 99 gives 247.5, cut to index 247. For p 100 the product equals the size,
    // one past the end, so the index is capped at the last element, the maximum.
    std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * v.size()));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at];
  }

 private:
  std::mutex mutex_;
  std::vector<double> values_;
};

// Curl counts this time in microseconds from the start of the transfer, so it includes connecting
// when no open connection could be reused. 2500 becomes 2.5 ms.
double first_byte_ms(CURL* easy) {
  curl_off_t us = 0;
  curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME_T, &us);
  return static_cast<double>(us) / 1000.0;
}

// Stays 0 when no response arrived, which then fails the callers' comparison with 206 or 200.
long status_of(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// The kernel gives VmRSS in units of 1024 bytes, so a line with 20480 kB yields 20. stod skips the
// leading blanks and stops at the unit. The result is 0 when the process has no such line or no
// longer exists.
double resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// User and system CPU time the process has used.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the command name in parentheses and may itself contain blanks or
  // parentheses, so counting starts after the last one. Skipping two characters lands on field 3,
  // which is why the loop starts at 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 are user and system time in clock ticks; the division below turns their sum
  // into seconds.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Samples the service's memory once a second while a phase runs.
class MemoryWatch {
 public:
  explicit MemoryWatch(pid_t pid) : pid_(pid), thread_([this] { run(); }) {}
  // Leaving the scope ends the sampling, so peak() has to be read before that.
  ~MemoryWatch() {
    done_ = true;
    thread_.join();
  }
  double peak() const { return peak_; }

 private:
  void run() {
    while (!done_) {
      // Only this thread writes peak_, so loading and storing it in two steps loses no update; the
      // atomic is there for peak() called from another thread.
      peak_ = std::max(peak_.load(), resident_mb(pid_));
      // The one second pause is split into tenths so that the destructor waits about 100 ms at
      // most.
      for (int i = 0; i < 10 && !done_; ++i) std::this_thread::sleep_for(100ms);
    }
  }
  pid_t pid_;
  std::atomic<bool> done_ = false;
  std::atomic<double> peak_ = 0;
  // Declared last because members are initialised in this order: the thread starts running at once
  // and reads the other three.
  std::thread thread_;
};

// Gives the same bytes on every run. Since they vary along the pack, a range served from a wrong
// offset shows up in the comparison. The unsigned arithmetic wraps by definition, and the top byte
// is taken because the low bits of such a generator repeat after short periods.
std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// One downloading client: fetches the pack range by range over one kept-alive connection and
// compares every byte with the pack.
struct Downloader {
  // Not owned; the pack must outlive the downloader.
  const std::string* pack = nullptr;
  std::size_t range_bytes = 0;
  curl_off_t bytes_per_second = 0;
  std::size_t next = 0;      // first byte of the current range
  std::size_t received = 0;  // bytes of the current range so far
  // Set by take and never cleared: a client with a mismatch fetches no further range.
  bool failed = false;
  Easy easy;
  std::string range;

  // Curl's write callback. The bounds test comes before memcmp so that an answer longer than the
  // pack is not compared past its end. A mismatch is only noted and the data still accepted, so
  // the transfer runs to its end and finish gives the verdict.
  static std::size_t take(char* data, std::size_t size, std::size_t n, void* self) {
    auto* d = static_cast<Downloader*>(self);
    std::size_t at = d->next + d->received;
    if (at + size * n > d->pack->size() || std::memcmp(d->pack->data() + at, data, size * n) != 0)
      d->failed = true;
    d->received += size * n;
    return size * n;
  }

  // Sets the handle up for the range starting at next. Call it only while the handle is outside
  // the multi handle and next is below the pack size.
  void prepare(const std::string& url) {
    // HTTP ranges include their last byte, hence the minus one. For 50 MiB in 4 MiB steps the
    // first range is 0-4194303 and the last 50331648-52428799.
    std::size_t last = std::min(pack->size(), next + range_bytes) - 1;
    range = std::to_string(next) + "-" + std::to_string(last);
    received = 0;
    curl_easy_setopt(easy.handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.handle.get(), CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(easy.handle.get(), CURLOPT_WRITEFUNCTION, take);
    curl_easy_setopt(easy.handle.get(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy.handle.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(easy.handle.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
    // Curl takes 0 as no limit.
    curl_easy_setopt(easy.handle.get(), CURLOPT_MAX_RECV_SPEED_LARGE, bytes_per_second);
  }

  // Judges the finished range; true when there is another to fetch.
  bool finish(CURLcode code, Latencies& latencies, Latencies& first_latencies,
              std::atomic<int>& failures) {
    // The last range may be shorter than range_bytes, so the expected length is computed the same
    // way as in prepare.
    std::size_t expected = std::min(pack->size(), next + range_bytes) - next;
    // Recorded before the verdict, so failed requests count in the latencies too.
    latencies.add(first_byte_ms(easy.handle.get()));
    if (next == 0) first_latencies.add(first_byte_ms(easy.handle.get()));
    // A plain 200 with the full file is a failure as well: the service has to honour the range. A
    // failed client stops here, so one bad range is counted once and its remaining ranges are not
    // requested.
    if (code != CURLE_OK || status_of(easy.handle.get()) != 206 || received != expected || failed) {
      ++failures;
      return false;
    }
    next += expected;
    return next < pack->size();
  }
};

// Runs count clients on one thread, each looping through prepare, transfer and finish until its
// pack is complete, a range fails or the deadline passes. The latencies and the two atomics are
// shared with the other threads.
void run_downloaders(const Settings& s, const std::string& url, const std::string& pack, int count,
                     Latencies& latencies, Latencies& first_latencies, std::atomic<int>& failures,
                     std::atomic<std::size_t>& bytes) {
  Multi multi;
  // Held by pointer so that growing the vector does not move a Downloader: curl keeps its address
  // for the write callback and as private data.
  std::vector<std::unique_ptr<Downloader>> clients;
  for (int i = 0; i < count; ++i) {
    auto d = std::make_unique<Downloader>();
    d->pack = &pack;
    d->range_bytes = s.range_bytes;
    d->bytes_per_second = s.client_bytes_per_second;
    d->prepare(url);
    curl_easy_setopt(d->easy.handle.get(), CURLOPT_PRIVATE, d.get());
    curl_multi_add_handle(multi.handle.get(), d->easy.handle.get());
    clients.push_back(std::move(d));
  }
  auto deadline = Clock::now() + s.download_deadline;
  int running = count;
  while (running > 0 && Clock::now() < deadline) {
    curl_multi_perform(multi.handle.get(), &running);
    int left = 0;
    bool restarted = false;
    while (CURLMsg* m = curl_multi_info_read(multi.handle.get(), &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Downloader* d = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &d);
      // Copied first because the message is no longer valid once its handle is removed from the
      // multi handle.
      CURLcode code = m->data.result;
      curl_multi_remove_handle(multi.handle.get(), m->easy_handle);
      // Must come before prepare, which resets received.
      bytes += d->received;
      if (d->finish(code, latencies, first_latencies, failures)) {
        d->prepare(url);
        curl_multi_add_handle(multi.handle.get(), d->easy.handle.get());
        // The count from curl_multi_perform does not include the transfer just added. Without this
        // the loop would end early when the last active clients all finish a range in the same
        // pass.
        ++running;
        restarted = true;
      }
    }
    // A handle just added has nothing to wait for yet; waiting would delay its request.
    if (!restarted) curl_multi_poll(multi.handle.get(), nullptr, 0, 100, nullptr);
  }
  // Whatever is still running at the deadline counts as failed.
  failures += running;
  // Most clients were already removed when their last range ended; removing a handle again does no
  // harm.
  for (auto& d : clients) curl_multi_remove_handle(multi.handle.get(), d->easy.handle.get());
}

// One validation request in flight.
struct Validation {
  Easy easy;
  std::string body;
  std::string answer;
  std::string expected;

  static std::size_t take(char* data, std::size_t size, std::size_t n, void* self) {
    static_cast<Validation*>(self)->answer.append(data, size * n);
    return size * n;
  }
};

// Each completed request counts in at most one of failures and wrong; failures also takes in
// requests that were never sent or never finished.
struct ValidationResult {
  long sent = 0;
  int failures = 0;
  int wrong = 0;
  long started_late = 0;  // could not start on time: every handle was busy
};

// Sends requests on a fixed timetable rather than waiting for answers, so a slow service shows up
// as late starts and failures instead of a lower request rate.
ValidationResult run_validation(const Settings& s, const ServiceFixture& service,
                                Latencies& latencies) {
  const std::string url = service.url("/0/assets/validateURL.php?");
  // The expected answers depend on what main sets up: the two packs it stores and the one host it
  // allows. A change there needs a matching change here.
  const std::pair<std::string, std::string> links[] = {
      {service.url("/packs/big.zip"), "1"},
      {service.url("/packs/north.trvo"), "1"},
      {service.url("/packs/missing.zip"), "0"},
      {service.url("/packs/../config.json"), "0"},
      {"https://maps.example.org/area/east.zip", "1"},
      {"https://elsewhere.example/east.zip", "0"}};
  // With a connection per request the service closes each one, so that the closed connections
  // wait out their time on its side rather than using up the client's ports.
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> close_header(
      s.connection_per_validation ? curl_slist_append(nullptr, "Connection: close") : nullptr,
      &curl_slist_free_all);
  // Declared after the header list, which curl does not copy, so the list outlives every handle
  // using it.
  Multi multi;
  std::vector<std::unique_ptr<Validation>> pool;
  // Used as a stack: the handle freed last is taken first.
  std::vector<Validation*> idle;
  for (int i = 0; i < s.validation_handles; ++i) {
    pool.push_back(std::make_unique<Validation>());
    idle.push_back(pool.back().get());
  }
  ValidationResult result;
  const long total = static_cast<long>(s.rate) * s.seconds;
  const auto start = Clock::now();
  // At 1000 requests a second this is 1,000,000 ns, or 1 ms.
  const auto gap = std::chrono::nanoseconds(1'000'000'000 / s.rate);
  // Leaves ten seconds after the planned end for open requests, as long as one request's own
  // timeout.
  const auto drain_deadline = start + std::chrono::seconds(s.seconds + 10);
  int running = 0;
  while ((result.sent < total || running > 0) && Clock::now() < drain_deadline) {
    auto now = Clock::now();
    // Request n is due at start plus n gaps, so at 1000 a second request 2500 is due after 2.5 s.
    // Counting from the start means a delay is caught up by sending several at once and does not
    // shift the later ones.
    while (result.sent < total && start + gap * result.sent <= now && !idle.empty()) {
      if (now - (start + gap * result.sent) > 5ms) ++result.started_late;
      Validation* v = idle.back();
      idle.pop_back();
      const auto& [link, expected] = links[result.sent % std::size(links)];
      // Curl keeps only a pointer to the post data, so the text is stored in the Validation and
      // must stay unchanged until the request is done.
      v->body = "z=" + link;
      v->expected = expected;
      // The callback appends, so the previous answer has to go first.
      v->answer.clear();
      CURL* e = v->easy.handle.get();
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, v->body.c_str());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Validation::take);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, v);
      curl_easy_setopt(e, CURLOPT_PRIVATE, v);
      curl_easy_setopt(e, CURLOPT_TIMEOUT, 10L);
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, close_header.get());
      curl_multi_add_handle(multi.handle.get(), e);
      ++result.sent;
      ++running;
    }
    curl_multi_perform(multi.handle.get(), &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi.handle.get(), &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Validation* v = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &v);
      latencies.add(first_byte_ms(m->easy_handle));
      // A transport error or a status other than 200 is a failure; the answer text is judged only
      // when the request itself succeeded.
      if (m->data.result != CURLE_OK || status_of(m->easy_handle) != 200)
        ++result.failures;
      else if (v->answer != v->expected)
        ++result.wrong;
      curl_multi_remove_handle(multi.handle.get(), m->easy_handle);
      idle.push_back(v);
    }
    // Waits 1 ms at most, so that the next due request is not held up while no socket is active.
    curl_multi_poll(multi.handle.get(), nullptr, 0, 1, nullptr);
  }
  // With 30000 planned, 29990 sent and 4 still running at the deadline, this adds 14.
  result.failures += static_cast<int>(total - result.sent) + running;
  for (auto& v : pool) curl_multi_remove_handle(multi.handle.get(), v->easy.handle.get());
  return result;
}

}  // namespace

// Prepares the service, runs the two phases one after the other so that their figures stay apart,
// then prints the report. Exits with 0 when all goals are met, 1 when one is missed and 2 for bad
// usage or a service that did not start.
int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      // A short run for trying the tool out.
      s.clients = 10;
      s.pack_bytes = 8u << 20;
      s.seconds = 3;
    } else if (std::strcmp(argv[i], "--unthrottled") == 0) {
      s.client_bytes_per_second = 0;
    } else if (std::strcmp(argv[i], "--connection-per-validation") == 0) {
      s.connection_per_validation = true;
    } else if (std::strcmp(argv[i], "--range-mib") == 0 && i + 1 < argc) {
      // Clamped before the shift, so 100 becomes 50 MiB, and 0 or text that is no number becomes 1
      // MiB. A range of zero bytes would never advance.
      s.range_bytes = std::clamp<std::size_t>(std::strtoul(argv[++i], nullptr, 10), 1, 50) << 20;
    } else {
      std::fprintf(stderr,
                   "usage: terravo-service-load [--quick] [--unthrottled] "
                   "[--connection-per-validation] [--range-mib N]\n");
      return 2;
    }
  }
  // Done before any thread exists, as curl's global setup is not thread-safe in every build.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  ServiceFixture service;
  const std::string pack = pattern_bytes(s.pack_bytes);
  // Packs and config are in place before the start because the service reads its config only once.
  service.put_pack("big.zip", pack);
  service.put_pack("north.trvo", "descriptor");
  service.write_config(R"({"allow_hosts": ["maps.example.org"]})");
  if (!service.start()) {
    std::fprintf(stderr, "terravo-service-load: %s\n", service.error().c_str());
    return 2;
  }
  // Both baselines are taken after the start, so start-up CPU time is not charged to the
  // downloads.
  double rss_start = resident_mb(service.pid());
  double cpu_start = cpu_seconds(service.pid());

  Latencies download_latency, first_range_latency;
  std::atomic<int> download_failures = 0;
  std::atomic<std::size_t> download_bytes = 0;
  double download_peak = 0, download_seconds = 0;
  {
    MemoryWatch watch(service.pid());
    auto began = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < s.client_threads; ++t) {
      // The first threads take the remainder: 10 clients on 4 threads become 3, 3, 2 and 2.
      int count = s.clients / s.client_threads + (t < s.clients % s.client_threads ? 1 : 0);
      // std::thread copies its arguments, so the shared objects are passed as reference wrappers;
      // they outlive the threads, which are joined below.
      threads.emplace_back(run_downloaders, std::cref(s), service.url("/packs/big.zip"),
                           std::cref(pack), count, std::ref(download_latency),
                           std::ref(first_range_latency), std::ref(download_failures),
                           std::ref(download_bytes));
    }
    for (auto& t : threads) t.join();
    download_seconds = std::chrono::duration<double>(Clock::now() - began).count();
    download_peak = watch.peak();
  }
  double rss_after_downloads = resident_mb(service.pid());
  double cpu_downloads = cpu_seconds(service.pid()) - cpu_start;

  Latencies validation_latency;
  ValidationResult validation;
  double validation_peak = 0;
  {
    MemoryWatch watch(service.pid());
    validation = run_validation(s, service, validation_latency);
    validation_peak = watch.peak();
  }
  double rss_end = resident_mb(service.pid());
  // CPU time only accumulates, so the baseline and the download share are both taken off.
  double cpu_validation = cpu_seconds(service.pid()) - cpu_start - cpu_downloads;
  // Comes after the last readings, since the process's entries in /proc vanish when it ends.
  int stop_status = service.stop();

  std::printf(
      "downloads: %d clients at once, each the whole %zu MiB pack in %zu MiB ranges at %s\n"
      "  %zu requests, %d failed, %.0f MiB in %.1f s (%.0f MB/s), service CPU %.1f s\n"
      "  time to first byte: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n"
      "  of the first range (connecting included): p50 %.2f ms, p99 %.2f ms\n",
      s.clients, s.pack_bytes >> 20, s.range_bytes >> 20,
      s.client_bytes_per_second == 0
          ? "full speed"
          : (std::to_string(s.client_bytes_per_second / 1'000'000) + " MB/s each").c_str(),
      download_latency.count(), download_failures.load(),
      static_cast<double>(download_bytes) / 1048576.0, download_seconds,
      static_cast<double>(download_bytes) / 1e6 / download_seconds, cpu_downloads,
      download_latency.percentile(50), download_latency.percentile(99),
      download_latency.percentile(100), first_range_latency.percentile(50),
      first_range_latency.percentile(99));
  std::printf(
      "validation: %d requests a second for %d s, %s\n"
      "  %ld sent, %d failed, %d wrong answers, %ld started more than 5 ms late, service CPU "
      "%.1f s\n"
      "  time to first byte: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      s.rate, s.seconds,
      s.connection_per_validation ? "each on a new connection" : "over kept-alive connections",
      validation.sent, validation.failures, validation.wrong, validation.started_late,
      cpu_validation, validation_latency.percentile(50), validation_latency.percentile(99),
      validation_latency.percentile(100));
  std::printf(
      "service memory (resident): %.1f MB at start, peak %.1f MB during downloads, %.1f MB "
      "after them;\n  peak %.1f MB during validation, %.1f MB at the end; stopped with status "
      "%d\n",
      rss_start, download_peak, rss_after_downloads, validation_peak, rss_end, stop_status);

  // Late starts are reported but do not decide the result; an unclean stop of the service does.
  bool ok = download_failures == 0 && validation.failures == 0 && validation.wrong == 0 &&
            download_latency.percentile(99) < 50 && validation_latency.percentile(99) < 50 &&
            stop_status == 0;
  std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
  curl_global_cleanup();
  return ok ? 0 : 1;
}
