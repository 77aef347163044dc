#pragma once
#include <string>

// Where a browser page sends a request. A page may fetch only from its own origin (the service
// it came from); a link elsewhere goes through that service's pack proxy.
namespace http {

// "scheme://host[:port]" of an http or https link, scheme and host in lower case and the
// scheme's default port left out; "" for anything else.
std::string origin_of(const std::string& url);

// The address to fetch for `url` from a page of `page_origin`: the link itself when it is on the
// page's origin (or the page has none), else "<page_origin>/0/fetch?url=<the link, encoded>".
std::string route_from_page(const std::string& url, const std::string& page_origin);

// Percent-encodes every byte but letters, digits and "-._~" ("a b&c" -> "a%20b%26c").
std::string percent_encode(const std::string& value);

}  // namespace http
