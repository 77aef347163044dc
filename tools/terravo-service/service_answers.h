#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "http_answer.h"
#include "http_request.h"
#include "pack_files.h"

// A link as the service reads it. A link without a scheme is taken as http, as clients do.
struct Link {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case, IPv6 without brackets
  int port = 0;        // the scheme's default when the link names none
  std::string path;    // percent-decoded, without query and fragment; "/" at least
};
std::optional<Link> parse_link(std::string_view text);

// The link in a validation request's body. The app sends "z=" and the link unencoded, so an
// "&" or "+" in it belongs to the link; %pan_x sequences are decoded for senders that encode it.
std::string link_from_form(std::string_view body);

// The service's own answers: link validation, the shortcut list, the app-info file, the help
// page. All come from the config and the packs folder; nothing is kept between requests.
class ServiceAnswers {
 public:
  // `own` is the address clients use for this service: pack links must name its host and port
  // and lie below its path.
  // `public_url`: whether `own` was given by --public-url rather than taken from the bound
  // address.
  ServiceAnswers(const ServiceConfig& config, Link own, bool public_url, const PackFiles& packs);

  // True for a link to an existing pack file of this service or to an allow-listed host.
  bool link_is_acceptable(std::string_view link) const;
  // For a link to one of this service's own packs, its path below the packs folder.
  std::optional<std::string> own_pack(const Link& link) const;

  HttpAnswer validate(const HttpRequest& req) const;
  HttpAnswer shortcuts() const;
  HttpAnswer app_info() const;
  // The help page, its links naming the address the request was sent to.
  HttpAnswer help(const HttpRequest& req) const;
  // The address clients use for this service, with a final "/".
  std::string own_base() const;

 private:
  Link own_;
  bool public_url_;
  std::vector<std::string> allow_hosts_;
  const PackFiles& packs_;
  std::string shortcuts_json_;
  std::string app_info_json_;
};
