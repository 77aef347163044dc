#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../http.h"

namespace http {

struct CurlClientOptions {
  std::string user_agent;
  Limits limits;
  // Bytes free in a folder (file-system path), or -1 when unknown. Empty: asks the file system.
  // Tests put a full disk here.
  std::function<std::int64_t(const std::string& folder)> free_space;
};

// The HTTP client on libcurl's multi interface.
std::unique_ptr<Client> make_curl_client(CurlClientOptions options);

// Whether the route tables (the text of /proc/net/route and /proc/net/ipv6_route) hold a default
// route that is up, through an interface other than the loopback.
bool has_default_route(const std::string& ipv4_routes, const std::string& ipv6_routes);

}  // namespace http
