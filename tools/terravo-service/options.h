#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  bool ignore_if_range = false;  // a Range is honoured whatever If-Range says
  // The pack proxy's lookups of `host` answer these lists in turn instead of asking the
  // resolver (the last list again once they are used up).
  struct LookupForHost {
    std::string host;
    std::vector<std::vector<std::string>> answers;
  };
  std::vector<LookupForHost> lookups;
};

inline constexpr int max_threads = 400;

// What one client, and all of them together, may hold of the service. Each can be set in the
// config's "limits" object and overridden by its option.
struct ServerLimits {
  std::chrono::seconds head_timeout{10};  // the whole request head, from its first byte
  std::chrono::seconds idle_timeout{10};  // a kept-alive connection between requests
  std::chrono::seconds send_timeout{30};  // a client that takes no answer bytes for this long
  std::size_t max_connections = 10000;    // cut to what the descriptor limit allows
  std::size_t max_connections_per_client = 256;
  std::size_t max_body_bytes = 64 * 1024;
  std::size_t max_head_bytes = 32 * 1024;
  std::size_t max_line_bytes = 8 * 1024;  // the request line and each header line
  std::size_t max_header_lines = 100;
  unsigned max_requests_per_connection = 1000;
};

// The pack proxy for the browser edition (GET /0/fetch?url=LINK).
struct ProxyLimits {
  bool enabled = true;         // off: /0/fetch answers 404
  std::size_t per_client = 4;  // transfers at once from one client address
  std::size_t per_client_per_hour = 120;
  std::size_t at_once = 64;  // transfers at once, all clients together
  std::uint64_t max_pack_bytes = 2ull * 1024 * 1024 * 1024;
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds answer_timeout{30};  // the target's answer head, then each piece of it
  unsigned max_redirects = 5;
};

struct ServiceOptions {
  std::filesystem::path root;
  int port = -1;
  std::string bind = "127.0.0.1";
  std::string public_url;  // empty: links must name the bound address
  std::filesystem::path config_file;
  std::filesystem::path log_file;  // empty: request lines go to stderr
  int threads = max_threads;
  bool log_user_agent = false;
  std::filesystem::path app_dir;  // empty: no web app is served
  // Front proxies whose X-Forwarded-For names the client (--trusted-proxy, repeatable).
  std::vector<std::string> trusted_proxies;
  FaultOptions faults;
  ServerLimits limits;
  ProxyLimits proxy;
  // The options that were given for limits, applied again over the config's values.
  std::vector<std::pair<std::string, std::string>> limit_options;
};

struct ParsedOptions {
  std::optional<ServiceOptions> options;  // empty on an error, after --help or --version
  std::string error;
  bool version = false;
};

ParsedOptions parse_options(std::span<char* const> args);
// Sets the limit that `key` names (a config key, such as "head_timeout_seconds") from `value`;
// on a bad key or value returns why.
std::string apply_limit(std::string_view key, std::uint64_t value, ServiceOptions& o);
const char* usage_text();
