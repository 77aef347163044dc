#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// Facts about the current request that the library's logger cannot see: when it arrived and
// what a streamed body sent. A request runs from start to end on one worker thread, so each
// thread keeps its own.
struct RequestTrace {
  std::chrono::steady_clock::time_point start{};
  bool streamed = false;
  std::uint64_t streamed_bytes = 0;
};
RequestTrace& current_trace();
void begin_trace();

// One line per request: time, client, method, target, status, body bytes, duration, and "cut"
// when the connection ended before the whole body was sent; with `user_agent`, then
// ua="<the request's User-Agent>".
class RequestLog {
 public:
  // Empty `file`: stderr.
  static std::unique_ptr<RequestLog> open(const std::filesystem::path& file, bool user_agent,
                                          std::string& error);
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void write(const httplib::Request& req, const httplib::Response& res);

 private:
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  RequestLog(File file, bool user_agent) : file_(std::move(file)), user_agent_(user_agent) {}

  std::mutex mutex_;
  File file_;
  const bool user_agent_;
};

// A request target as it may appear in one log line: bytes outside printable ASCII, and spaces,
// are written as %XX so that no client can forge or split lines.
std::string printable_target(const std::string& target);
