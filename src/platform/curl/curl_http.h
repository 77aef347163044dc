#pragma once
#include <string>

namespace http {

// Whether the route tables (the text of /proc/net/route and /proc/net/ipv6_route) hold a default
// route that is up, through an interface other than the loopback.
bool has_default_route(const std::string& ipv4_routes, const std::string& ipv6_routes);

}  // namespace http
