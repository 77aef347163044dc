#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// What one log line tells of a request and its answer.
struct LoggedRequest {
  std::string_view client, method, target, user_agent;
  int status = 0;
  std::uint64_t bytes = 0;  // body bytes sent
  bool cut = false;         // the connection ended before the whole body went out
  // From the complete request head to the end of the answer; empty for a request refused
  // while it was read (a malformed or oversized one).
  std::optional<std::chrono::steady_clock::duration> took;
};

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

  void write(const LoggedRequest& entry);

 private:
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  RequestLog(File file, bool user_agent) : file_(std::move(file)), user_agent_(user_agent) {}

  std::mutex mutex_;
  File file_;
  const bool user_agent_;
};

// A request target as it may appear in one log line: bytes outside printable ASCII, and spaces,
// are written as %pan_x so that no client can forge or split lines.
std::string printable_target(std::string_view target);
