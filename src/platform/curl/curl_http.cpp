// The HTTP client on libcurl's multi interface: one multi handle driven on the client's own
// thread, so that transfers move at the network's pace whatever the frame rate; one easy handle
// per transfer, any number of transfers at once; reports handed to the frame thread's `poll`.
//
// [x] GET and POST (form body) returning text, capped in size
// [x] GET written to a file through "<file>.part", resumed with range requests when it breaks off
// [x] http and https only, also through redirects; TLS verified against the system's store
// [x] free-space check before a download writes
// [ ] proxies: libcurl's defaults (environment variables) apply
// [ ] compressed answers: none are asked for, so that byte ranges stay byte ranges
#include "curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "../ascii_text.h"
#include "../files.h"
#include "../http.h"

namespace http {
namespace {

namespace fs = std::filesystem;

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiFree {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using List = std::unique_ptr<curl_slist, ListFree>;
using File = std::unique_ptr<std::FILE, FileClose>;

const char* const no_network_text = "No internet connection";
const char* const too_large_text = "The server's answer is too large";
const char* const not_saved_text = "The download could not be saved";
const char* const broke_off_text = "The connection to the server broke off";
// libcurl's receive buffer for file downloads.
constexpr long download_buffer_bytes = 512 * 1024;

// The headers of one answer. A redirect or an interim answer is followed by another.
struct Answer {
  long status = 0;
  std::int64_t length = -1;       // Content-Length
  std::int64_t range_start = -1;  // Content-Range: bytes START-END/TOTAL
  std::int64_t range_total = -1;
  std::string etag, last_modified;
  bool has_location = false;
};

// Why a callback stopped a transfer; libcurl then reports only a write error.
enum class Stop { none, too_large, no_space, changed, bad_status, not_saved };

class CurlClient;

struct Transfer {
  CurlClient* owner = nullptr;
  RequestId id = 0;
  Request request;
  Easy easy;
  List headers;
  bool running = false;

  Answer answer;
  Stop stop = Stop::none;
  std::string stop_error;
  std::string body;

  // File downloads.
  std::string part_path;
  File part;
  std::int64_t on_disk = 0;        // bytes in the .part file
  std::int64_t range_from = 0;     // where this attempt asked the answer to start
  std::int64_t attempt_bytes = 0;  // body bytes this attempt received
  std::int64_t total = -1;
  std::int64_t shown = 0;  // the highest byte count reported; reports never go back
  std::int64_t reported = 0;
  int resumes = 0;
  std::string etag, last_modified;  // the validators of the file being downloaded

  bool is_file() const { return !request.save_to.empty(); }
};

std::int64_t to_int(const std::string& s) {
  try {
    std::size_t used = 0;
    long long v = std::stoll(s, &used);
    return used == s.size() && v >= 0 ? v : -1;
  } catch (...) {
    return -1;
  }
}

void parse_content_range(const std::string& v, Answer& a) {
  // "bytes 100-999/1000" or "bytes 100-999/*"
  std::string s = ascii_lower(v);
  if (s.rfind("bytes ", 0) != 0) return;
  s = s.substr(6);
  std::size_t dash = s.find('-'), slash = s.find('/');
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return;
  a.range_start = to_int(trim_space(s.substr(0, dash)));
  a.range_total = to_int(trim_space(s.substr(slash + 1)));
}

void read_header_line(const std::string& line, Answer& a) {
  if (line.rfind("HTTP/", 0) == 0) {
    a = Answer{};
    std::istringstream in(line);
    std::string version;
    in >> version >> a.status;
    return;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  std::string name = ascii_lower(trim_space(line.substr(0, colon)));
  std::string value = trim_space(line.substr(colon + 1));
  if (name == "content-length")
    a.length = to_int(value);
  else if (name == "content-range")
    parse_content_range(value, a);
  else if (name == "etag")
    a.etag = value;
  else if (name == "last-modified")
    a.last_modified = value;
  else if (name == "location")
    a.has_location = !value.empty();
}

std::string megabytes(std::int64_t bytes) {
  return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

// The room a file of `size` bytes takes in its folder, with what it brings beside it once in.
std::int64_t room_needed(const Request& r, std::int64_t size) {
  double bytes = static_cast<double>(std::max(size, r.expected_size)) * r.room_factor;
  return bytes >= 9e18 ? INT64_MAX : static_cast<std::int64_t>(std::ceil(bytes));
}

std::string not_enough_space(std::int64_t needed) {
  return "Not enough free space: the pack needs " + megabytes(needed);
}

std::string folder_of(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Whether the server began its answer (its status line or any of the body arrived).
bool answer_began(const Transfer& t) { return t.answer.status != 0 || t.attempt_bytes > 0; }

bool resumable(CURLcode rc, const Transfer& t) {
  switch (rc) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return true;
    // A stall once the answer began; an answer that never began is not tried again.
    case CURLE_OPERATION_TIMEDOUT: return answer_began(t);
    default: return false;
  }
}

std::string error_words(CURLcode rc, const Transfer& t) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return "Could not reach the server";
    case CURLE_OPERATION_TIMEDOUT:
      return answer_began(t) ? broke_off_text : "The server did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return "The server's certificate could not be verified";
    case CURLE_SSL_CONNECT_ERROR: return "A secure connection to the server could not be made";
    case CURLE_UNSUPPORTED_PROTOCOL: return "Only http and https links can be opened";
    case CURLE_URL_MALFORMAT: return "The link is not a valid address";
    case CURLE_TOO_MANY_REDIRECTS: return "The server redirected too many times";
    case CURLE_FILESIZE_EXCEEDED: return too_large_text;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return broke_off_text;
    default: return std::string("The request failed (") + curl_easy_strerror(rc) + ")";
  }
}

// A report on its way from the client's thread to the frame thread.
struct Report {
  Completion c;
  // A finished download still in its ".part" file, renamed into place when it is delivered (so
  // that a request cancelled before then leaves the target as it was).
  std::string part_path;
  // Made on the frame thread (network off, no room): not one of the thread's reports.
  bool early = false;
};

// What the frame thread asks of the client's thread.
struct Command {
  enum class Kind { start, cancel, network_off } kind = Kind::start;
  RequestId id = 0;
  Request request;
};

// The frame thread's side of a request: whom its reports go to.
struct Owner {
  Callback on_report;
  // Failed on the frame thread; what the client's thread still reports about it is dropped.
  bool failed_early = false;
  std::int64_t bytes = 0, total = -1;  // from the last progress report delivered
};

void remove_file(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// The multi handle and every transfer live on the client's own thread, which waits in
// curl_multi_poll and is woken by curl_multi_wakeup when the frame thread starts, cancels or
// stops. The frame thread hands it commands and takes its reports through one mutex, held only
// to move those lists, never while libcurl runs. `poll` delivers on the frame thread.
class CurlClient : public Client {
 public:
  explicit CurlClient(ClientOptions o) : options_(std::move(o)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_.reset(curl_multi_init());
    if (!options_.free_space) options_.free_space = files::free_space;
    thread_ = std::thread([this] { run(); });
  }

  ~CurlClient() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
    // Downloads that ended but were never delivered leave nothing behind.
    for (Report& r : finals_) remove_file(r.part_path);
    finals_.clear();
    owners_.clear();
    multi_.reset();
    curl_global_cleanup();
  }

  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  RequestId start(const Request& r, Callback on_report) override {
    RequestId id = next_id_++;
    auto owner = std::make_shared<Owner>();
    owner->on_report = std::move(on_report);
    owners_.emplace(id, owner);
    std::string no_room;
    if (!network_enabled_)
      fail_early(id, *owner, no_network_text);
    else if (!r.save_to.empty() && r.expected_size > 0 && !room_for_announced(r, no_room))
      fail_early(id, *owner, no_room);
    else
      send({.kind = Command::Kind::start, .id = id, .request = r});
    return id;
  }

  void cancel(RequestId id) override {
    auto it = owners_.find(id);
    if (it == owners_.end()) return;
    bool on_thread = !it->second->failed_early;
    owners_.erase(it);
    if (!on_thread) return;
    // Waits until the thread has dropped the transfer, so that nothing is written after this.
    wait_applied(send({.kind = Command::Kind::cancel, .id = id}));
    std::lock_guard lock(mutex_);
    progress_.erase(id);
    std::erase_if(finals_, [id](Report& r) {
      if (r.c.id != id) return false;
      remove_file(r.part_path);
      return true;
    });
  }

  void poll() override {
    std::vector<Report> finals;
    std::map<RequestId, Completion> progress;
    {
      std::lock_guard lock(mutex_);
      finals.swap(finals_);
      progress.swap(progress_);
    }
    std::vector<Report> reports = std::move(early_);
    early_.clear();
    for (const Report& f : finals) progress.erase(f.c.id);
    for (auto& [id, c] : progress) reports.push_back({.c = std::move(c)});
    for (Report& f : finals) reports.push_back(std::move(f));
    deliver(reports);
  }

  std::size_t active() const override { return owners_.size(); }

  bool network_available() override {
    if (!network_enabled_) return false;
    std::string v4, v6;
    bool have4 = read_file("/proc/net/route", v4);
    bool have6 = read_file("/proc/net/ipv6_route", v6);
    // Where the system keeps no such tables, a request is the only test.
    if (!have4 && !have6) return true;
    return has_default_route(v4, v6);
  }

  void set_network_enabled(bool on) override {
    network_enabled_ = on;
    if (on) return;
    bool any_running = std::any_of(owners_.begin(), owners_.end(),
                                   [](const auto& o) { return !o.second->failed_early; });
    if (!any_running) return;
    // Once the thread has dropped every transfer, no request runs and no ".part" file is left.
    wait_applied(send({.kind = Command::Kind::network_off}));
    std::lock_guard lock(mutex_);
    for (auto& [id, owner] : owners_) {
      if (owner->failed_early) continue;
      // A request that ended before the network went off keeps its answer.
      RequestId i = id;
      if (std::any_of(finals_.begin(), finals_.end(), [i](const Report& r) { return r.c.id == i; }))
        continue;
      if (auto p = progress_.find(id); p != progress_.end()) {
        owner->bytes = p->second.bytes;
        owner->total = p->second.total;
        progress_.erase(p);
      }
      fail_early(id, *owner, no_network_text);
    }
  }

 private:
  static bool read_file(const char* path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
  }

  // The frame thread's side.

  void fail_early(RequestId id, Owner& owner, const std::string& error) {
    owner.failed_early = true;
    Report r{.early = true};
    r.c.id = id;
    r.c.state = State::failed;
    r.c.error = error;
    r.c.bytes = owner.bytes;
    r.c.total = owner.total;
    early_.push_back(std::move(r));
  }

  bool room_for_announced(const Request& r, std::string& error) const {
    std::int64_t needed = room_needed(r, r.expected_size);
    std::int64_t available = options_.free_space(folder_of(r.save_to));
    if (available < 0 || available >= needed) return true;
    error = not_enough_space(needed);
    return false;
  }

  std::uint64_t send(Command c) {
    std::uint64_t seq = 0;
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(std::move(c));
      seq = ++sent_;
    }
    curl_multi_wakeup(multi_.get());
    return seq;
  }

  // The thread never waits for the frame thread, so this wait ends within one of its turns.
  void wait_applied(std::uint64_t seq) {
    std::unique_lock lock(mutex_);
    applied_cv_.wait(lock, [&] { return applied_ >= seq; });
  }

  // Hands out the reports; an owner may start or cancel requests from its callback.
  void deliver(std::vector<Report>& reports) {
    for (Report& r : reports) {
      auto it = owners_.find(r.c.id);
      if (it == owners_.end() || (it->second->failed_early && !r.early)) {
        remove_file(r.part_path);
        continue;
      }
      std::shared_ptr<Owner> owner = it->second;
      if (r.c.state == State::in_progress) {
        owner->bytes = r.c.bytes;
        owner->total = r.c.total;
      } else {
        owners_.erase(it);
        if (!r.part_path.empty()) move_into_place(r);
      }
      if (owner->on_report) owner->on_report(r.c);
    }
  }

  static void move_into_place(Report& r) {
    std::error_code ec;
    fs::rename(r.part_path, r.c.saved_path, ec);
    if (!ec) return;
    remove_file(r.part_path);
    r.c.state = State::failed;
    r.c.error = not_saved_text;
    r.c.saved_path.clear();
  }

  // The client's thread.

  void run() {
    std::vector<Command> commands;
    for (;;) {
      std::uint64_t seq = 0;
      bool stop = false;
      {
        std::lock_guard lock(mutex_);
        commands.swap(commands_);
        seq = sent_;
        stop = stopping_;
      }
      std::vector<Report> ended;
      for (Command& c : commands) apply(c, ended);
      if (!commands.empty()) {
        std::lock_guard lock(mutex_);
        applied_ = seq;
        applied_cv_.notify_all();
      }
      commands.clear();
      if (stop) break;
      int running = 0;
      curl_multi_perform(multi_.get(), &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi_.get(), &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        curl_multi_remove_handle(multi_.get(), t->easy.get());
        t->running = false;
        if (auto r = finish_attempt(*t, m->data.result)) {
          ended.push_back(std::move(*r));
          transfers_.erase(t->id);
        }
      }
      publish(ended);
      curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, t] : transfers_) discard(*t);
    transfers_.clear();
    std::lock_guard lock(mutex_);
    applied_ = sent_;
    applied_cv_.notify_all();
  }

  void apply(Command& c, std::vector<Report>& ended) {
    switch (c.kind) {
      case Command::Kind::start: {
        auto t = std::make_unique<Transfer>();
        t->owner = this;
        t->id = c.id;
        t->request = std::move(c.request);
        if (t->is_file()) t->part_path = t->request.save_to + ".part";
        if (!begin_attempt(*t)) {
          ended.push_back(final_report(*t, State::failed, t->stop_error));
          return;
        }
        transfers_.emplace(c.id, std::move(t));
        return;
      }
      case Command::Kind::cancel: {
        auto it = transfers_.find(c.id);
        if (it == transfers_.end()) return;
        discard(*it->second);
        transfers_.erase(it);
        return;
      }
      case Command::Kind::network_off:
        for (auto& [id, t] : transfers_) discard(*t);
        transfers_.clear();
        return;
    }
  }

  // Hands the ended requests and the progress of the running downloads to the frame thread.
  void publish(std::vector<Report>& ended) {
    std::lock_guard lock(mutex_);
    for (Report& r : ended) finals_.push_back(std::move(r));
    for (auto& [id, t] : transfers_)
      if (t->is_file() && t->running && t->shown != t->reported) {
        t->reported = t->shown;
        progress_[id] = progress(*t);
      }
  }

  // Stops a transfer without a report and removes what it wrote.
  void discard(Transfer& t) {
    if (t.running) curl_multi_remove_handle(multi_.get(), t.easy.get());
    t.running = false;
    t.easy.reset();
    remove_part(t);
  }

  static void remove_part(Transfer& t) {
    t.part.reset();
    remove_file(t.part_path);
    t.on_disk = 0;
  }

  // Whether the target folder can take the rest of a file of `size` bytes; sets the error if not.
  bool room_for(Transfer& t, std::int64_t size) {
    std::int64_t needed = room_needed(t.request, size);
    std::int64_t available = options_.free_space(folder_of(t.request.save_to));
    if (available < 0 || available >= needed - t.on_disk) return true;
    t.stop = Stop::no_space;
    t.stop_error = not_enough_space(needed);
    return false;
  }

  // Starts an attempt; false (with the error set) when libcurl cannot take it.
  bool begin_attempt(Transfer& t) {
    t.answer = Answer{};
    t.stop = Stop::none;
    t.stop_error.clear();
    t.body.clear();
    t.attempt_bytes = 0;
    t.range_from = t.is_file() ? t.on_disk : 0;
    t.easy.reset(curl_easy_init());
    t.headers.reset();
    if (t.easy) {
      configure(t);
      if (curl_multi_add_handle(multi_.get(), t.easy.get()) == CURLM_OK) {
        t.running = true;
        return true;
      }
    }
    t.stop_error = "The request could not be started";
    return false;
  }

  void configure(Transfer& t) {
    CURL* h = t.easy.get();
    const Limits& l = options_.limits;
    curl_easy_setopt(h, CURLOPT_URL, t.request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(l.max_redirects));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, l.connect_timeout_s);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, l.low_speed_bytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, l.low_speed_time_s);
    // libcurl verifies the peer and the host name against the system's store by default; said
    // here so that no later edit turns it off unnoticed.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlClient::on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlClient::on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (!t.request.post_form.empty()) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(t.request.post_form.size()));
      curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, t.request.post_form.c_str());
    }
    if (!t.is_file()) {
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(l.text_cap));
      return;
    }
    // Fewer, larger reads and writes: a 200 MB pack downloads about a tenth faster over loopback
    // than with libcurl's 16 KiB.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, download_buffer_bytes);
    if (t.range_from > 0) {
      std::string range = std::to_string(t.range_from) + "-";
      curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
      // With If-Range the server sends the whole new file, not a piece of it, when it changed.
      std::string validator =
          !t.etag.empty() && t.etag.rfind("W/", 0) != 0 ? t.etag : t.last_modified;
      if (!validator.empty()) {
        t.headers.reset(curl_slist_append(nullptr, ("If-Range: " + validator).c_str()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers.get());
      }
    }
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::string line(data, size * n);
    if (trim_space(line).empty()) {
      if (!headers_done(t)) return 0;
    } else {
      read_header_line(line, t.answer);
    }
    return size * n;
  }

  // The end of an answer's headers: decides what becomes of its body. False stops the transfer.
  static bool headers_done(Transfer& t) {
    const Answer& a = t.answer;
    bool interim = a.status / 100 == 1;
    bool redirect = a.status / 100 == 3 && a.has_location;
    if (interim || redirect) return true;
    if (!t.is_file()) {
      if (a.length > t.owner->options_.limits.text_cap)
        return stop(t, Stop::too_large, too_large_text);
      return true;
    }
    if (a.status == 200) return start_file(t, a.length);
    if (a.status == 206) return continue_file(t);
    return stop(t, Stop::bad_status, "The server answered HTTP " + std::to_string(a.status));
  }

  static bool stop(Transfer& t, Stop why, const std::string& error) {
    t.stop = why;
    t.stop_error = error;
    return false;
  }

  // A whole file follows: a first attempt, or a server that ignored the range.
  static bool start_file(Transfer& t, std::int64_t length) {
    t.part.reset();
    t.on_disk = 0;
    t.total = length;
    t.etag = t.answer.etag;
    t.last_modified = t.answer.last_modified;
    if (length >= 0 && !t.owner->room_for(t, length)) return false;
    t.part.reset(std::fopen(t.part_path.c_str(), "wb"));
    if (!t.part) return stop(t, Stop::not_saved, not_saved_text);
    return true;
  }

  // The rest of the file follows, if it is still the same file and starts where ours stops.
  static bool continue_file(Transfer& t) {
    const Answer& a = t.answer;
    bool same = a.range_start == t.on_disk && (t.etag.empty() || a.etag == t.etag) &&
                (t.last_modified.empty() || a.last_modified == t.last_modified) &&
                (t.total < 0 || a.range_total < 0 || a.range_total == t.total);
    if (!same || t.range_from == 0) return stop(t, Stop::changed, "The file changed on the server");
    if (a.range_total >= 0) t.total = a.range_total;
    if (t.total >= 0 && !t.owner->room_for(t, t.total)) return false;
    t.part.reset(std::fopen(t.part_path.c_str(), "ab"));
    if (!t.part) return stop(t, Stop::not_saved, not_saved_text);
    return true;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t len = size * n;
    t.attempt_bytes += static_cast<std::int64_t>(len);
    if (!t.is_file()) {
      if (static_cast<std::int64_t>(t.body.size() + len) > t.owner->options_.limits.text_cap) {
        stop(t, Stop::too_large, too_large_text);
        return 0;
      }
      t.body.append(data, len);
      return len;
    }
    if (!t.part) return 0;
    if (std::fwrite(data, 1, len, t.part.get()) != len) {
      stop(t, Stop::not_saved, not_saved_text);
      return 0;
    }
    t.on_disk += static_cast<std::int64_t>(len);
    t.shown = std::max(t.shown, t.on_disk);
    return len;
  }

  Completion progress(const Transfer& t) const {
    return {.id = t.id, .status = t.answer.status, .bytes = t.shown, .total = t.total};
  }

  Report final_report(Transfer& t, State s, const std::string& error) {
    Report r;
    Completion& c = r.c;
    c.id = t.id;
    c.state = s;
    c.error = error;
    if (t.easy) curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &c.status);
    if (c.status == 0) c.status = t.answer.status;
    c.total = t.total;
    if (t.is_file()) {
      c.bytes = s == State::done ? t.on_disk : t.shown;
      if (s == State::done) {
        c.saved_path = t.request.save_to;
        r.part_path = t.part_path;
      }
    } else if (s == State::done) {
      c.body = std::move(t.body);
      c.bytes = static_cast<std::int64_t>(c.body.size());
    }
    t.easy.reset();
    if (s == State::failed) remove_part(t);
    return r;
  }

  // One attempt ended: the final report, or nothing when the download goes on with another.
  std::optional<Report> finish_attempt(Transfer& t, CURLcode rc) {
    if (!t.is_file()) {
      if (rc == CURLE_OK) return final_report(t, State::done, "");
      return final_report(t, State::failed,
                          t.stop != Stop::none ? t.stop_error : error_words(rc, t));
    }
    bool complete = rc == CURLE_OK && t.part && (t.total < 0 || t.on_disk == t.total);
    if (complete) return finish_file(t);
    if (t.stop == Stop::changed && t.resumes < options_.limits.resume_attempts) {
      ++t.resumes;
      remove_part(t);
      t.etag.clear();
      t.last_modified.clear();
      t.total = -1;
      if (begin_attempt(t)) return std::nullopt;
      return final_report(t, State::failed, t.stop_error);
    }
    bool broke_off = t.stop == Stop::none && (rc == CURLE_OK || resumable(rc, t));
    if (broke_off && t.resumes < options_.limits.resume_attempts) {
      ++t.resumes;
      t.part.reset();
      if (begin_attempt(t)) return std::nullopt;
      return final_report(t, State::failed, t.stop_error);
    }
    std::string error = t.stop != Stop::none ? t.stop_error
                        : rc == CURLE_OK     ? broke_off_text
                                             : error_words(rc, t);
    return final_report(t, State::failed, error);
  }

  // The whole file is in its ".part" file; the frame thread renames it when it delivers the report.
  Report finish_file(Transfer& t) {
    bool saved = std::fflush(t.part.get()) == 0;
    saved = std::fclose(t.part.release()) == 0 && saved;
    if (!saved) return final_report(t, State::failed, not_saved_text);
    return final_report(t, State::done, "");
  }

  ClientOptions options_;
  std::unique_ptr<CURLM, MultiFree> multi_;

  // The frame thread's.
  std::map<RequestId, std::shared_ptr<Owner>> owners_;
  std::vector<Report> early_;  // delivered by the next poll
  RequestId next_id_ = 1;
  bool network_enabled_ = true;

  // Shared, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable applied_cv_;
  std::vector<Command> commands_;
  std::uint64_t sent_ = 0;     // commands sent so far
  std::uint64_t applied_ = 0;  // of those, the ones the thread has carried out
  bool stopping_ = false;
  std::vector<Report> finals_;
  std::map<RequestId, Completion> progress_;  // the latest progress of each running download

  // The client's thread's.
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Client> make_curl_client(ClientOptions options) {
  return std::make_unique<CurlClient>(std::move(options));
}

std::unique_ptr<Client> make_client(ClientOptions options) {
  return make_curl_client(std::move(options));
}

std::string form_encode(const std::string& value) {
  // Since libcurl 7.82 the handle argument is not used.
  std::unique_ptr<char, decltype(&curl_free)> encoded(
      curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), &curl_free);
  return encoded ? std::string(encoded.get()) : std::string();
}

bool has_default_route(const std::string& ipv4_routes, const std::string& ipv6_routes) {
  constexpr unsigned long route_up = 0x1, route_reject = 0x200;
  std::istringstream v4(ipv4_routes);
  std::string line;
  std::getline(v4, line);  // the column names
  while (std::getline(v4, line)) {
    std::istringstream in(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(in >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (iface != "lo" && dest == "00000000" && mask == "00000000" && (f & route_up) &&
        !(f & route_reject))
      return true;
  }
  std::istringstream v6(ipv6_routes);
  while (std::getline(v6, line)) {
    std::istringstream in(line);
    std::string dest, dest_len, src, src_len, next_hop, metric, refcnt, use, flags, iface;
    if (!(in >> dest >> dest_len >> src >> src_len >> next_hop >> metric >> refcnt >> use >>
          flags >> iface))
      continue;
    unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (iface != "lo" && dest == std::string(32, '0') && dest_len == "00" && (f & route_up) &&
        !(f & route_reject))
      return true;
  }
  return false;
}

}  // namespace http
