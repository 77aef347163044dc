// The HTTP client on the browser's Fetch API. The browser runs the transfers on the page's event
// loop, between frames, at the network's pace; web_platform.js hands each answer's headers and
// body pieces to this file as they come, on the same (main) thread, and `poll` delivers the
// reports that piled up since the last frame.
//
// [x] GET and POST (form body) returning text, capped in size
// [x] GET written to a file through "<file>.part", resumed with Range and If-Range when it breaks
//     off; a changed file starts over
// [x] connect and stall timeouts, free-space check before a download writes
// [x] links to another origin through the page's service's pack proxy ("/0/fetch?url=")
// [x] the redirect limit: the pack proxy follows the chain and holds it to the limit; a link on
//     the page's own origin that redirects is asked for again through the proxy, since a page
//     never sees where a redirect points
// [ ] compressed answers: the browser asks for them and unpacks them; byte ranges of a pack stay
//     byte ranges because the service sends packs uncompressed
#include "fetch_http.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "../ascii_text.h"
#include "../page_route.h"
#include "web_page.h"
#include "web_storage.h"

extern "C" {
// Starts one attempt and returns the handle that `terravo_fetch_abort` takes. Its results come
// back through the three exported functions at the end of the file, which get `client` and `id`
// handed back to find the transfer. `headers` holds one "Name: value" per line, each ended by a
// newline.
int terravo_fetch_start(void* client, unsigned id, const char* url, const char* method,
                        const char* headers, const char* body, double connect_ms, double stall_ms,
                        int stop_at_redirect);
void terravo_fetch_abort(int handle);
char* terravo_page_origin();
}

namespace http {
namespace {

namespace fs = std::filesystem;

const char* const no_network_text = "No internet connection";
const char* const too_large_text = "The server's answer is too large";
const char* const not_saved_text = "The download could not be saved";
const char* const broke_off_text = "The connection to the server broke off";
const char* const too_many_redirects_text = "The server redirected too many times";

// The codes web_platform.js ends a request with.
enum EndCode {
  end_complete = 0,
  end_unreachable = 1,
  end_timed_out = 2,
  end_broke_off = 3,
  end_redirected = 4  // a request that stops at a redirect got one
};

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// What one attempt's headers said. The -1 values mean the server did not tell, and the checks
// further on skip a size they do not know.
struct Answer {
  long status = 0;
  std::int64_t length = -1;
  std::int64_t range_start = -1, range_total = -1;
  std::string etag, last_modified;
  bool too_many_redirects = false;  // the pack proxy's refusal of a longer chain than asked for
};

// Accepts plain digits only, so an empty value, a sign or the "*" of an unknown range total gives
// -1, the same as a missing header.
std::int64_t to_int(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtoll(s.c_str(), nullptr, 10);
}

// Lines without a colon are passed over. Names are compared in lower case because HTTP header
// names ignore case, while the validators keep their exact spelling for the comparisons in
// `continue_file`.
Answer read_answer(long status, const std::string& header_lines) {
  Answer a;
  a.status = status;
  std::istringstream in(header_lines);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = ascii_lower(trim_space(line.substr(0, colon)));
    std::string value = trim_space(line.substr(colon + 1));
    if (name == "content-length") {
      a.length = to_int(value);
    } else if (name == "content-range") {
      // "bytes 100-999/1000" or "bytes 100-999/*"
      std::string v = ascii_lower(value);
      std::size_t dash = v.find('-'), slash = v.find('/');
      if (v.rfind("bytes ", 0) == 0 && dash != std::string::npos && slash != std::string::npos &&
          dash < slash) {
        a.range_start = to_int(trim_space(v.substr(6, dash - 6)));
        a.range_total = to_int(trim_space(v.substr(slash + 1)));
      }
    } else if (name == "etag") {
      a.etag = value;
    } else if (name == "last-modified") {
      a.last_modified = value;
    } else if (name == "terravo-too-many-redirects") {
      a.too_many_redirects = true;
    }
  }
  return a;
}

// Rounds up to whole millions, so that the size named in an error is never below the real need:
// 1,000,001 bytes read "2 MB".
std::string megabytes(std::int64_t bytes) {
  return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

// A bare file name has an empty parent path, which stands for the current folder.
std::string folder_of(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// The error code overload keeps a missing file from throwing; removing a part that was never
// written is an ordinary case here.
void remove_file(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// The string from the page is released with `free` once copied. A null gives an empty origin, and
// then `begin_attempt` does not ask to stop at redirects.
std::string page_origin() {
  std::unique_ptr<char, decltype(&std::free)> origin(terravo_page_origin(), &std::free);
  return origin ? std::string(origin.get()) : std::string();
}

// One request across all its attempts. `answer`, `body`, `stop_error` and `attempt_bytes` start
// afresh with each attempt; `on_disk`, `total` and the validators carry over, because a resumed
// download needs them.
struct Transfer {
  RequestId id = 0;
  Request request;
  Callback on_report;
  int handle = 0;  // web_platform.js's number of the running attempt, 0 when none runs
  Answer answer;
  std::string body;
  std::string stop_error;  // set when this side stopped the transfer
  bool resumable_stop = false;

  std::string part_path;
  File part;
  // `on_disk` counts the bytes in the part file over all attempts, `range_from` is where the
  // running attempt asked to begin, and `attempt_bytes` is what this attempt alone received.
  std::int64_t on_disk = 0, range_from = 0, attempt_bytes = 0, total = -1;
  // Starts at -1, which `on_disk` never equals, so the first poll of a running download reports it
  // even at 0 bytes.
  std::int64_t reported = -1;
  int resumes = 0;
  // The validators of the answer that began the part file. A later piece may be appended only if
  // it carries the same ones.
  std::string etag, last_modified;
  bool through_proxy = false;  // a link of the page's origin that redirected

  bool is_file() const { return !request.save_to.empty(); }
};

class FetchClient : public Client {
 public:
  explicit FetchClient(ClientOptions o) : options_(std::move(o)), origin_(page_origin()) {
    web_storage::estimate_free_space();
    if (!options_.free_space)
      options_.free_space = [](const std::string&) { return web_storage::free_bytes(); };
  }

  // Attempts still running are aborted here because the page holds a raw pointer to this client
  // and would otherwise call into a destroyed object.
  ~FetchClient() override {
    for (auto& [id, t] : transfers_) discard(*t);
    for (Completion& c : finals_) remove_file(c.saved_path + ".part");
  }

  FetchClient(const FetchClient&) = delete;
  FetchClient& operator=(const FetchClient&) = delete;

  // Always returns an id. Even a request refused at once reports its failure through the next
  // `poll`, so the callback never runs before the caller knows the id.
  RequestId start(const Request& r, Callback on_report) override {
    RequestId id = next_id_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = r;
    t->on_report = std::move(on_report);
    if (t->is_file()) t->part_path = r.save_to + ".part";
    Transfer& ref = *t;
    transfers_.emplace(id, std::move(t));
    std::string room;
    if (!network_enabled_) {
      end(ref, State::failed, no_network_text);
    } else if (origin_of(r.url).empty()) {
      end(ref, State::failed, "Only http and https links can be opened");
    } else if (ref.is_file() && r.expected_size > 0 && !room_for(ref, r.expected_size)) {
      end(ref, State::failed, ref.stop_error);
    } else {
      begin_attempt(ref);
    }
    return id;
  }

  // Clears the request from every place it may be in: running, or ended and waiting for `poll`.
  // Without its entry in `callbacks_`, `deliver` drops a report that `poll` has already collected,
  // so a callback may cancel another request.
  void cancel(RequestId id) override {
    auto it = transfers_.find(id);
    if (it != transfers_.end()) {
      discard(*it->second);
      transfers_.erase(it);
    }
    std::erase_if(finals_, [id](const Completion& c) { return c.id == id; });
    callbacks_.erase(id);
    std::erase_if(final_parts_, [id](const auto& p) {
      if (p.first != id) return false;
      remove_file(p.second);
      return true;
    });
  }

  // Collects all reports before calling any callback, since a callback may start or cancel
  // requests and so change the containers walked here.
  void poll() override {
    std::vector<Completion> reports;
    for (auto& [id, t] : transfers_)
      if (t->is_file() && t->handle && t->on_disk != t->reported) {
        t->reported = t->on_disk;
        reports.push_back(progress(*t));
      }
    for (Completion& c : finals_) reports.push_back(std::move(c));
    finals_.clear();
    for (Completion& c : reports) deliver(c);
  }

  std::size_t active() const override { return transfers_.size() + finals_.size(); }

  bool network_available() override { return network_enabled_ && web_page::online(); }

  void set_network_enabled(bool on) override {
    network_enabled_ = on;
    if (on) return;
    // The ids are copied first because `end` erases from `transfers_`, which would invalidate a
    // loop running over the map itself.
    std::vector<RequestId> running;
    for (auto& [id, t] : transfers_) running.push_back(id);
    for (RequestId id : running) {
      Transfer& t = *transfers_.at(id);
      discard(t);
      end(t, State::failed, no_network_text);
    }
  }

  // From web_platform.js.
  bool on_headers(RequestId id, long status, const std::string& lines) {
    Transfer* t = find(id);
    if (!t) return false;
    t->answer = read_answer(status, lines);
    if (t->answer.too_many_redirects) return stop(*t, too_many_redirects_text);
    // A text request takes any HTTP status: a 404 with a body ends as done, with 404 in the
    // report's status. Only downloads insist on 200 or 206.
    if (!t->is_file()) {
      if (t->answer.length > options_.limits.text_cap) return stop(*t, too_large_text);
      return true;
    }
    if (status == 200) return start_file(*t);
    if (status == 206) return continue_file(*t);
    return stop(*t, "The server answered HTTP " + std::to_string(status));
  }

  bool on_chunk(RequestId id, const char* data, std::size_t len) {
    Transfer* t = find(id);
    if (!t) return false;
    t->attempt_bytes += static_cast<std::int64_t>(len);
    if (!t->is_file()) {
      // The received bytes are counted as well as the announced length, since the length may be
      // missing, or be that of a compressed body that the browser unpacks to something larger.
      if (static_cast<std::int64_t>(t->body.size() + len) > options_.limits.text_cap)
        return stop(*t, too_large_text);
      t->body.append(data, len);
      return true;
    }
    if (!t->part || std::fwrite(data, 1, len, t->part.get()) != len)
      return stop(*t, not_saved_text);
    t->on_disk += static_cast<std::int64_t>(len);
    return true;
  }

  // The handle is cleared before `finish_attempt`, which may begin a new attempt and store that
  // one's handle in the same field.
  void on_end(RequestId id, int code) {
    Transfer* t = find(id);
    if (!t) return;
    t->handle = 0;
    finish_attempt(*t, code);
  }

 private:
  Transfer* find(RequestId id) {
    auto it = transfers_.find(id);
    return it == transfers_.end() ? nullptr : it->second.get();
  }

  // Notes why this side gives up and returns false, so that a handler can return the call's result
  // directly. The transfer itself ends later, in `finish_attempt`. `resumable` marks the stops
  // after which a fresh start may help.
  bool stop(Transfer& t, const std::string& error, bool resumable = false) {
    t.stop_error = error;
    t.resumable_stop = resumable;
    return false;
  }

  // Asks only for what is still to be written: a pack of 500 MB with 200 MB on disk needs 300 MB
  // free. A negative answer means the free space is unknown and lets the download go on.
  bool room_for(Transfer& t, std::int64_t size) {
    std::int64_t needed = std::max(size, t.request.expected_size);
    std::int64_t available = options_.free_space(folder_of(t.request.save_to));
    if (available < 0 || available >= needed - t.on_disk) return true;
    return stop(t, "Not enough free space: the pack needs " + megabytes(needed));
  }

  // A 200 brings the whole file, also when a range was asked for and the server chose not to
  // honour it. The count therefore returns to 0 and "wb" empties what an earlier attempt wrote.
  bool start_file(Transfer& t) {
    t.part.reset();
    t.on_disk = 0;
    t.total = t.answer.length;
    t.etag = t.answer.etag;
    t.last_modified = t.answer.last_modified;
    if (t.total >= 0 && !room_for(t, t.total)) return false;
    t.part.reset(std::fopen(t.part_path.c_str(), "wb"));
    return t.part ? true : stop(t, not_saved_text);
  }

  bool continue_file(Transfer& t) {
    const Answer& a = t.answer;
    // The piece must begin exactly where the part file ends, and each validator and total known
    // from before must match; values not known from before are not compared. With 600 bytes on
    // disk, "bytes 600-999/1000" fits and "bytes 500-999/1000" does not.
    bool same = a.range_start == t.on_disk && (t.etag.empty() || a.etag == t.etag) &&
                (t.last_modified.empty() || a.last_modified == t.last_modified) &&
                (t.total < 0 || a.range_total < 0 || a.range_total == t.total);
    if (!same || t.range_from == 0) return stop(t, "The file changed on the server", true);
    if (a.range_total >= 0) t.total = a.range_total;
    if (t.total >= 0 && !room_for(t, t.total)) return false;
    t.part.reset(std::fopen(t.part_path.c_str(), "ab"));
    return t.part ? true : stop(t, not_saved_text);
  }

  // Used for the first attempt and for each later one. `on_disk` decides between them: at 0 the
  // whole file is requested, at 600 the header "Range: bytes=600-".
  void begin_attempt(Transfer& t) {
    t.answer = Answer{};
    t.body.clear();
    t.stop_error.clear();
    t.resumable_stop = false;
    t.attempt_bytes = 0;
    t.range_from = t.is_file() ? t.on_disk : 0;
    std::string headers;
    if (t.range_from > 0) {
      headers += "Range: bytes=" + std::to_string(t.range_from) + "-\n";
      // With If-Range the server sends the whole new file, not a piece of it, when it changed.
      std::string validator =
          !t.etag.empty() && t.etag.rfind("W/", 0) != 0 ? t.etag : t.last_modified;
      if (!validator.empty()) headers += "If-Range: " + validator + "\n";
    }
    bool post = !t.request.post_form.empty();
    if (post) headers += "Content-Type: application/x-www-form-urlencoded\n";
    const Limits& l = options_.limits;
    std::string url = address_for(t);
    // An unchanged address means the page fetches the link itself. Only then is the request told
    // to stop at a redirect, which `finish_attempt` answers with a second try through the proxy.
    bool direct = url == t.request.url;
    t.handle = terravo_fetch_start(this, static_cast<unsigned>(t.id), url.c_str(),
                                   post ? "POST" : "GET", headers.c_str(),
                                   t.request.post_form.c_str(), l.connect_timeout_s * 1000.0,
                                   l.low_speed_time_s * 1000.0, direct && !origin_.empty() ? 1 : 0);
  }

  // The browser would follow redirects itself, as many as it likes: what the page fetches from
  // elsewhere, the pack proxy fetches with the client's cap on the chain.
  std::string address_for(const Transfer& t) const {
    std::string url = route_from_page(t.request.url, origin_);
    if (t.through_proxy) url = origin_ + "/0/fetch?url=" + percent_encode(t.request.url);
    if (url == t.request.url) return url;
    // The limit is appended with "&", which relies on a rerouted address already having a query,
    // as "/0/fetch?url=" does.
    return url + "&redirects=" + std::to_string(options_.limits.max_redirects);
  }

  void finish_attempt(Transfer& t, int code) {
    // Happens at most once per transfer, as `through_proxy` stays set for its later attempts too.
    // It does not count as a resume.
    if (code == end_redirected && !t.through_proxy) {
      t.through_proxy = true;
      return begin_attempt(t);
    }
    bool stopped = !t.stop_error.empty();
    if (!t.is_file()) {
      if (stopped) return end(t, State::failed, t.stop_error);
      if (code == end_complete) return end(t, State::done, "");
      return end(t, State::failed, error_words(code));
    }
    // An end without an error is not enough when the size is known: 600 of 1000 bytes count as
    // broken off and are resumed. With an unknown size, the clean end decides.
    bool complete =
        !stopped && code == end_complete && t.part && (t.total < 0 || t.on_disk == t.total);
    if (complete) return finish_file(t);
    bool changed = stopped && t.resumable_stop;
    // A timeout is worth another attempt only if this one had received something; a server that
    // never sent a byte fails the request at once.
    bool broke_off = !stopped && (code == end_complete || code == end_broke_off ||
                                  (code == end_timed_out && t.attempt_bytes > 0));
    if ((changed || broke_off) && t.resumes < options_.limits.resume_attempts) {
      ++t.resumes;
      // Closing writes out the buffered bytes, so that the next attempt appends behind them. It
      // has to happen before the file is opened again.
      t.part.reset();
      // Nothing of a changed file can be kept. With the count at 0 and the validators empty, the
      // next attempt asks for the whole file and accepts whichever version it gets.
      if (changed) {
        remove_file(t.part_path);
        t.on_disk = 0;
        t.etag.clear();
        t.last_modified.clear();
        t.total = -1;
      }
      return begin_attempt(t);
    }
    std::string error = stopped                ? t.stop_error
                        : code == end_complete ? broke_off_text
                                               : error_words(code);
    end(t, State::failed, error);
  }

  void finish_file(Transfer& t) {
    // Flushing and closing can each reveal a failed write that `fwrite` only buffered. The close
    // comes first in its expression so that it runs even after a failed flush.
    bool saved = std::fflush(t.part.get()) == 0;
    saved = std::fclose(t.part.release()) == 0 && saved;
    if (!saved) return end(t, State::failed, not_saved_text);
    end(t, State::done, "");
  }

  static std::string error_words(int code) {
    switch (code) {
      case end_unreachable: return "Could not reach the server";
      case end_timed_out: return "The server did not answer in time";
      default: return broke_off_text;
    }
  }

  Completion progress(const Transfer& t) const {
    return {.id = t.id, .status = t.answer.status, .bytes = t.on_disk, .total = t.total};
  }

  // The final report waits for the next poll; the transfer's owner stays until then.
  void end(Transfer& t, State s, const std::string& error) {
    Completion c;
    c.id = t.id;
    c.state = s;
    c.status = t.answer.status;
    c.error = error;
    c.total = t.total;
    if (t.is_file()) {
      c.bytes = t.on_disk;
      if (s == State::done) {
        c.saved_path = t.request.save_to;
        final_parts_.emplace_back(t.id, t.part_path);
      } else {
        t.part.reset();
        remove_file(t.part_path);
      }
    } else if (s == State::done) {
      c.body = std::move(t.body);
      c.bytes = static_cast<std::int64_t>(c.body.size());
    }
    finals_.push_back(std::move(c));
    // The callback moves out of the transfer, which is about to go, and waits under the id for
    // `deliver`.
    callbacks_.emplace(t.id, std::move(t.on_report));
    transfers_.erase(t.id);
  }

  void deliver(Completion& c) {
    Callback cb;
    if (c.state == State::in_progress) {
      Transfer* t = find(c.id);
      if (!t) return;
      // Copied rather than referenced, since the callback may cancel its own request and destroy
      // the transfer that holds the original.
      cb = t->on_report;
    } else {
      auto it = callbacks_.find(c.id);
      if (it == callbacks_.end()) return;
      cb = std::move(it->second);
      callbacks_.erase(it);
      if (!c.saved_path.empty()) move_into_place(c);
    }
    if (cb) cb(c);
  }

  // Runs just before the final callback, so the file appears under its real name only when its
  // owner is told, and a cancel before that leaves the destination untouched. If the rename fails,
  // the report turns into a failure with no saved path.
  void move_into_place(Completion& c) {
    auto it = std::find_if(final_parts_.begin(), final_parts_.end(),
                           [&](const auto& p) { return p.first == c.id; });
    if (it == final_parts_.end()) return;
    std::string part = it->second;
    final_parts_.erase(it);
    std::error_code ec;
    fs::rename(part, c.saved_path, ec);
    if (!ec) {
      web_storage::keep(c.saved_path);
      return;
    }
    remove_file(part);
    c.state = State::failed;
    c.error = not_saved_text;
    c.saved_path.clear();
  }

  void discard(Transfer& t) {
    if (t.handle) terravo_fetch_abort(t.handle);
    t.handle = 0;
    t.part.reset();
    remove_file(t.part_path);
    t.on_disk = 0;
  }

  ClientOptions options_;
  std::string origin_;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<Completion> finals_;           // delivered by the next poll
  std::map<RequestId, Callback> callbacks_;  // the owners of the final reports in `finals_`
  std::vector<std::pair<RequestId, std::string>> final_parts_;  // finished ".part" files
  RequestId next_id_ = 1;
  bool network_enabled_ = true;
};

}  // namespace

std::unique_ptr<Client> make_fetch_client(ClientOptions options) {
  return std::make_unique<FetchClient>(std::move(options));
}

std::unique_ptr<Client> make_client(ClientOptions options) {
  return make_fetch_client(std::move(options));
}

std::string form_encode(const std::string& value) { return percent_encode(value); }

}  // namespace http

extern "C" {

// `client` is the pointer `begin_attempt` passed as `this`, so the cast back must name the same
// class. The result is 1 to carry on and 0 to stop.
EMSCRIPTEN_KEEPALIVE int terravo_fetch_headers(void* client, unsigned id, int status,
                                               const char* lines) {
  return static_cast<http::FetchClient*>(client)->on_headers(id, status, lines) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int terravo_fetch_chunk(void* client, unsigned id, const char* data, int len) {
  return static_cast<http::FetchClient*>(client)->on_chunk(id, data, static_cast<std::size_t>(len))
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE void terravo_fetch_end(void* client, unsigned id, int code) {
  static_cast<http::FetchClient*>(client)->on_end(id, code);
}
}
