#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Test aids that make the service misbehave in exact, repeatable ways. All are off by default.
struct FaultOptions {
  // Cut the connection after this many body bytes of the first `drop_times` GETs of each file.
  std::optional<std::uint64_t> drop_after_bytes;
  unsigned drop_times = 1;
  struct StatusForPath {
    int status = 0;
    std::string path;
  };
  std::vector<StatusForPath> status_for_path;
  struct RedirectForPath {
    std::string path;
    std::string location;
  };
  std::vector<RedirectForPath> redirect_for_path;
  std::uint64_t bytes_per_second = 0;  // 0: file bodies go out at full speed
  bool ignore_ranges = false;
};

inline constexpr int max_threads = 400;

struct ServiceOptions {
  std::filesystem::path root;
  int port = -1;
  std::string bind = "127.0.0.1";
  std::string public_url;  // empty: links must name the bound address
  std::filesystem::path config_file;
  std::filesystem::path log_file;  // empty: request lines go to stderr
  int threads = 128;
  bool log_user_agent = false;
  FaultOptions faults;
};

struct ParsedOptions {
  std::optional<ServiceOptions> options;  // empty on an error or after --help
  std::string error;
};

ParsedOptions parse_options(std::span<char* const> args);
const char* usage_text();
