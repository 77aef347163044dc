/*
 * Decides which links the service accepts and builds its small JSON, text and help answers. The
 * constructor renders the shortcuts and app info once, so requests only reuse the stored text.
 * validate takes the link out of the form body, parse_link splits it, and it passes if its host is
 * on the allow list or own_pack finds it among the service's packs. parse_link lowercases the
 * host, so an allow list entry matches only in lower case.
 */
#include "service_answers.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "help_page.h"
#include "platform/ascii_text.h"

namespace {

using Json = nlohmann::ordered_json;

bool read_port(std::string_view text, int& port) {
  // The whole text must be a number: 80x leaves a rest and fails, and 0 and 65536 are out of
  // range.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; user information before an "@" is not
// part of the host.
bool read_authority(std::string_view authority, Link& link) {
  // The last @ counts: a@b@host leaves host.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    port = rest.empty() ? rest : rest.substr(1);
  } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    // An IPv6 address without brackets does not get through: fe80::1 gives the port text :1, which
    // read_port refuses.
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return false;
  link.host = ascii_lower(std::string(host));
  link.port = link.scheme == "https" ? 443 : 80;
  // A bare colon, as in host:, keeps the scheme's default port.
  return port.empty() || read_port(port, link.port);
}

std::string json_or_default(const Json& j) {
  // A single "default" key is how the app is told that there is nothing to read.
  return (j.empty() ? Json{{"default", ""}} : j).dump();
}

std::string shortcut_list(const ServiceConfig& config) {
  Json j = Json::object();
  // Numbered from 0, so the first shortcut becomes name_0 and url_0.
  for (std::size_t i = 0; i < config.shortcuts.size(); ++i) {
    j["name_" + std::to_string(i)] = config.shortcuts[i].first;
    j["url_" + std::to_string(i)] = config.shortcuts[i].second;
  }
  return json_or_default(j);
}

std::string app_info_file(const ServiceConfig& config) {
  Json j = Json::object();
  for (const auto& [key, value] : config.app_info) j[key] = value;
  return json_or_default(j);
}

HttpAnswer answer_json(const std::string& body) {
  return HttpAnswer::plain(200, body, "application/json").set("Cache-Control", "no-cache");
}

// A Host header as it may appear in a link on the page: a name or address and a port, nothing
// that could end the attribute or the link.
bool is_plain_host(std::string_view host) {
  return !host.empty() && host.size() < 256 && std::ranges::all_of(host, [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

}  // namespace

std::optional<Link> parse_link(std::string_view text) {
  Link link{.scheme = "http"};
  std::size_t scheme_end = text.find("://");
  std::size_t first_slash = text.find('/');
  if (scheme_end != std::string_view::npos && scheme_end < first_slash) {
    link.scheme = ascii_lower(std::string(text.substr(0, scheme_end)));
    text.remove_prefix(scheme_end + 3);
  }
  if (link.scheme != "http" && link.scheme != "https") return std::nullopt;
  std::size_t authority_end = std::min(text.find_first_of("/?#"), text.size());
  if (!read_authority(text.substr(0, authority_end), link)) return std::nullopt;
  std::string_view rest = text.substr(authority_end);
  rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
  link.path = rest.empty() ? "/" : percent_decode(rest);
  return link;
}

// Everything after z= is the link, any & included. A body without that prefix gives an empty
// string, which validate answers with 0.
std::string link_from_form(std::string_view body) {
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' '))
    body.remove_suffix(1);
  if (!body.starts_with("z=")) return "";
  return percent_decode(body.substr(2));
}

ServiceAnswers::ServiceAnswers(const ServiceConfig& config, Link own, bool public_url,
                               const PackFiles& packs)
    : own_(std::move(own)),
      public_url_(public_url),
      allow_hosts_(config.allow_hosts),
      packs_(packs),
      shortcuts_json_(shortcut_list(config)),
      app_info_json_(app_info_file(config)) {
  // own_pack adds packs/ straight to this path: /app must become /app/ to give /app/packs/.
  if (!own_.path.ends_with('/')) own_.path += '/';
}

// The scheme is not compared, only host and port. The result is the path below packs/, and only
// for a pack that packs_ finds.
std::optional<std::string> ServiceAnswers::own_pack(const Link& link) const {
  if (link.host != own_.host || link.port != own_.port) return std::nullopt;
  std::string packs_prefix = own_.path + "packs/";
  if (!link.path.starts_with(packs_prefix)) return std::nullopt;
  std::string relative = link.path.substr(packs_prefix.size());
  if (!packs_.find(relative)) return std::nullopt;
  return relative;
}

bool ServiceAnswers::link_is_acceptable(std::string_view text) const {
  std::optional<Link> link = parse_link(text);
  if (!link) return false;
  // An allowed host is accepted with any port and path; a link to another host has to name an
  // existing pack of this service.
  if (std::ranges::find(allow_hosts_, link->host) != allow_hosts_.end()) return true;
  return own_pack(*link).has_value();
}

HttpAnswer ServiceAnswers::validate(const HttpRequest& req) const {
  // A refused link still gets status 200; the verdict is the 1 or 0 in the body.
  std::string link = link_from_form(req.message.body());
  return HttpAnswer::plain(200, !link.empty() && link_is_acceptable(link) ? "1" : "0", "text/plain")
      .set("Cache-Control", "no-store");
}

HttpAnswer ServiceAnswers::shortcuts() const { return answer_json(shortcuts_json_); }

HttpAnswer ServiceAnswers::app_info() const { return answer_json(app_info_json_); }

std::string ServiceAnswers::own_base() const {
  bool literal_v6 = own_.host.find(':') != std::string::npos;
  bool default_port = own_.port == (own_.scheme == "https" ? 443 : 80);
  std::string base = own_.scheme;
  base.append("://").append(literal_v6 ? "[" : "").append(own_.host).append(literal_v6 ? "]" : "");
  if (!default_port) base.append(":").append(std::to_string(own_.port));
  return base.append(own_.path);
}

HttpAnswer ServiceAnswers::help(const HttpRequest& req) const {
  std::string base = own_base();
  std::string_view host = req.header("Host");
  // Without public_url_ the page's links use the host name the browser asked for. If that header
  // is missing or holds other characters, the result of own_base stands.
  if (!public_url_ && is_plain_host(host)) base = "http://" + std::string(host) + "/";
  return HttpAnswer::plain(200, help_page_html(base), "text/html; charset=utf-8");
}
