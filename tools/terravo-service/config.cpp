/*
 * Reads the JSON config into a ServiceConfig and stops at the first thing wrong. `load_config`
 * parses the file and hands each top-level value to the reader for its key; a reader checks the
 * value, stores it in `out` and returns an empty string, or returns the reason for refusing it.
 * `load_config` puts the file name in front of that reason. Keys left out keep what `out` already
 * held, and an unknown key is an error, so a misspelt one cannot go unnoticed.
 */
#include "config.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/ascii_text.h"

namespace {

using Json = nlohmann::ordered_json;

std::string read_allow_hosts(const Json& j, ServiceConfig& out) {
  if (!j.is_array()) return "\"allow_hosts\" must be a list of host names";
  for (const Json& host : j) {
    if (!host.is_string() || host.get<std::string>().empty())
      return "\"allow_hosts\" must hold non-empty host names";
    // Host names ignore case, so one form is stored.
    out.allow_hosts.push_back(ascii_lower(host.get<std::string>()));
  }
  return "";
}

std::string read_shortcuts(const Json& j, ServiceConfig& out) {
  if (!j.is_object()) return "\"shortcuts\" must map short names to links";
  // Counted before any entry is copied, so an overlong list adds nothing to `out`.
  if (j.size() > max_shortcuts)
    return "\"shortcuts\" holds more than " + std::to_string(max_shortcuts) + " names";
  for (const auto& [name, link] : j.items()) {
    // An empty name would end the list for the app at that point.
    if (name.empty()) return "\"shortcuts\" has an empty name";
    if (!link.is_string() || link.get<std::string>().empty())
      return "shortcut \"" + name + "\" needs a link";
    out.shortcuts.emplace_back(name, link.get<std::string>());
  }
  return "";
}

std::string read_app_info(const Json& j, ServiceConfig& out) {
  static const std::string keys[] = {"ios_update_url", "android_update_url", "releaseID"};
  if (!j.is_object()) return "\"app_info\" must be an object";
  for (const auto& [key, value] : j.items()) {
    if (std::ranges::find(keys, key) == std::end(keys))
      return "\"app_info\" has an unknown key \"" + key + "\"";
    if (!value.is_string()) return "\"app_info\" value of \"" + key + "\" must be text";
    out.app_info.emplace_back(key, value.get<std::string>());
  }
  // The whole text must match: "3" and "3.4.8" pass, "3." and "v3.4" do not.
  for (const auto& [key, value] : out.app_info) {
    // The app compares releases by their digits, so only a dotted number is meaningful.
    if (key == "releaseID" && !std::regex_match(value, std::regex(R"(\d+(\.\d+)*)")))
      return "\"releaseID\" must be a dotted number such as 3.4.8";
  }
  return "";
}

std::string read_limits(const Json& j, ServiceConfig& out) {
  if (!j.is_object()) return "\"limits\" must map limit names to numbers";
  for (const auto& [key, value] : j.items()) {
    // The parser marks a number as unsigned only when it is written without sign, fraction or
    // exponent, so -1, 1.5 and 10.0 are refused.
    if (!value.is_number_unsigned()) return "limit \"" + key + "\" must be a whole number";
    out.limits.emplace_back(key, value.get<std::uint64_t>());
  }
  return "";
}

std::string read_proxy(const Json& j, ServiceConfig& out) {
  // Empty text is refused too, so in a fresh `out` an empty `proxy` still means that the key was
  // left out.
  if (!j.is_string() || (j != "off" && j != "allow_hosts"))
    return "\"proxy\" must be \"off\" or \"allow_hosts\"";
  out.proxy = j.get<std::string>();
  return "";
}

std::string read_trusted_proxies(const Json& j, ServiceConfig& out) {
  if (!j.is_array()) return "\"trusted_proxies\" must be a list of addresses";
  for (const Json& address : j) {
    if (!address.is_string()) return "\"trusted_proxies\" must hold addresses";
    out.trusted_proxies.push_back(address.get<std::string>());
  }
  return "";
}

}  // namespace

// On failure `out` keeps what the earlier keys stored, so a caller must not use it.
bool load_config(const std::filesystem::path& file, ServiceConfig& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot read";
    return false;
  }
  // The last argument turns exceptions off: a syntax error gives a discarded value, which is
  // tested next.
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = file.string() + ": not a JSON object";
    return false;
  }
  for (const auto& [key, value] : j.items()) {
    if (key == "allow_hosts") {
      error = read_allow_hosts(value, out);
    } else if (key == "shortcuts") {
      error = read_shortcuts(value, out);
    } else if (key == "app_info") {
      error = read_app_info(value, out);
    } else if (key == "limits") {
      error = read_limits(value, out);
    } else if (key == "proxy") {
      error = read_proxy(value, out);
    } else if (key == "trusted_proxies") {
      error = read_trusted_proxies(value, out);
    } else {
      error = "unknown key \"" + key + "\"";
    }
    if (!error.empty()) {
      error = file.string() + ": " + error;
      return false;
    }
  }
  return true;
}
