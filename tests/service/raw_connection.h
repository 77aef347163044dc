#pragma once
#include <chrono>
#include <string>
#include <string_view>

// A TCP connection to a service on 127.0.0.1 that sends bytes exactly as given, for requests
// no HTTP client would write and for clients that stall on purpose.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False once the service has gone (reset, closed).
  bool send(std::string_view bytes);
  // What arrives until the service closes the connection, or until `timeout`.
  std::string read_all(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // What arrives until `text` is among it, the connection closes, or `timeout` passes.
  std::string read_until(std::string_view text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True when the service closes the connection within `timeout` (bytes before that are
  // dropped).
  bool closed_within(std::chrono::milliseconds timeout);

 private:
  // One wait for bytes: appended to `out`; false at the end of the stream or on timeout.
  bool read_some(std::string& out, std::chrono::milliseconds timeout, bool& ended);

  int fd_ = -1;
};

// The status code of the first answer in `reply` ("HTTP/1.1 413 ..."), 0 when there is none.
int status_of(std::string_view reply);
