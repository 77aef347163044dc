#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The app's HTTP client: asynchronous GET and POST returning text, and GET written to a file with
// progress. Requests never block a frame: they run on the client's own thread at the network's
// pace, however rarely the frame loop polls; their progress and completion reach the app on the
// frame loop, when the app calls `poll` once per frame.
namespace http {

using RequestId = std::uint64_t;

enum class State { in_progress, done, failed };

// One report about a request. `done` means the server answered (any status); `failed` means no
// usable answer arrived (no network, refused, timed out, too large, not allowed), with `error`
// saying why in words a user understands.
struct Completion {
  RequestId id = 0;
  State state = State::in_progress;
  long status = 0;          // HTTP status of the final answer, 0 when none arrived
  std::string body;         // text answers
  std::string saved_path;   // file downloads: where the file is, once done
  std::int64_t bytes = 0;   // bytes received so far (for a file, its size on disk)
  std::int64_t total = -1;  // the full size when the server announced it, else -1
  std::string error;
};

using Callback = std::function<void(const Completion&)>;

struct Request {
  std::string url;
  std::string post_form;  // non-empty: a POST with this application/x-www-form-urlencoded body
  std::string save_to;    // non-empty: the body goes to this file (file-system path)
  // A file download fails before it starts when the target folder has less free space than this
  // (or than the announced size, whichever is larger).
  std::int64_t expected_size = -1;
  // The room the file takes once it is in, per byte of it: 2 for an archive that is unpacked
  // beside itself before it is removed. Both free-space checks and their message count it.
  double room_factor = 1;
};

// The bounds every transfer keeps. Tests shorten the timeouts.
struct Limits {
  long connect_timeout_s = 15;
  // A transfer that moves fewer than `low_speed_bytes` bytes a second for this long has stalled:
  // a file download counts it as a broken connection (resumed, as one of its resumes), a text
  // answer fails. A server that trickles a pack never holds a screen for longer than the resumes.
  long low_speed_time_s = 30;
  long low_speed_bytes = 1024;
  int max_redirects = 5;
  // Text answers above this size fail, so that a hostile server cannot fill the memory.
  std::int64_t text_cap = 4 * 1024 * 1024;
  // How often a file download that broke off is resumed before it fails.
  int resume_attempts = 3;
};

class Client {
 public:
  virtual ~Client() = default;
  // Starts a request; `on_report` is called from `poll` with progress (file downloads) and exactly
  // once with a final state.
  virtual RequestId start(const Request& r, Callback on_report) = 0;
  // Stops a request; its callback is never called again, and once this returns nothing more of
  // it is written (its ".part" file is gone; a download that ended unreported leaves the target
  // as it was).
  virtual void cancel(RequestId id) = 0;
  // Delivers the reports that arrived since the last poll, on the calling (frame) thread; a
  // finished download takes the place of the target file here. Called once a frame.
  virtual void poll() = 0;
  virtual std::size_t active() const = 0;
  // Whether the device has a network (a route to the outside, or a cheap connect).
  virtual bool network_available() = 0;
  // The emulated device's network (--no-network, a script's "network off"): while off, every
  // request, running or new, fails at once with "No internet connection".
  virtual void set_network_enabled(bool on) = 0;
};

struct ClientOptions {
  std::string user_agent;
  Limits limits;
  // Bytes free in a folder (file-system path), or -1 when unknown. Empty: asks the file system.
  // Tests put a full disk here. Called on the client's thread too: it must not wait for the
  // frame thread.
  std::function<std::int64_t(const std::string& folder)> free_space;
};

// The client on libcurl (platform/curl/).
std::unique_ptr<Client> make_curl_client(ClientOptions options);

// Percent-encodes a form value ("a b&c" -> "a%20b%26c").
std::string form_encode(const std::string& value);

}  // namespace http
