/*
 * Decides whether a page fetches a link directly or through a proxy path on its own origin.
 * route_from_page reduces both addresses with origin_of, compares the results, and where they
 * differ passes the whole link, percent-encoded, as a query value.
 */
#include "page_route.h"

#include <cctype>

#include "ascii_text.h"

namespace http {

std::string origin_of(const std::string& url) {
  std::size_t colon = url.find("://");
  if (colon == std::string::npos) return "";
  std::string scheme = ascii_lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return "";
  std::size_t start = colon + 3;
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  // Credentials before the host are not part of the origin.
  if (std::size_t at = authority.rfind('@'); at != std::string::npos)
    authority = authority.substr(at + 1);
  authority = ascii_lower(authority);
  if (authority.empty()) return "";
  std::string default_port = scheme == "http" ? ":80" : ":443";
  bool bracketed = authority.front() == '[';
  std::size_t port = authority.rfind(':');
  // In a bracketed IPv6 host the last colon starts a port only after the closing bracket: in
  // "[::1]" the colon is at 3 and the bracket at 4, so there is no port.
  bool has_port = port != std::string::npos && (!bracketed || port > authority.find(']'));
  if (has_port && authority.substr(port) == default_port) authority.resize(port);
  return scheme + "://" + authority;
}

std::string route_from_page(const std::string& url, const std::string& page_origin) {
  if (page_origin.empty()) return url;
  std::string own = origin_of(page_origin);
  std::string target = origin_of(url);
  if (target.empty() || target == own) return url;
  return page_origin + "/0/fetch?url=" + percent_encode(url);
}

std::string percent_encode(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  // Unsigned bytes keep the isalnum call defined and the table index in range: 0xC3 gives 12 and
  // 3, hence "%C3".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace http
