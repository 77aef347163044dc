#pragma once
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <string>
#include <string_view>

// One request as the routes see it: the parsed message, the client's address, and the target's
// path (percent-decoded) and query.
struct HttpRequest {
  boost::beast::http::request<boost::beast::http::string_body> message;
  std::string client;  // the peer's address, or the one a trusted front proxy names; no port
  std::string path;    // "/packs/a b.zip" for "/packs/a%20b.zip?v=1"
  std::string query;   // "v=1"
  std::chrono::steady_clock::time_point arrived;

  std::string_view method() const { return message.method_string(); }
  std::string_view target() const { return message.target(); }
  bool is_head() const { return message.method() == boost::beast::http::verb::head; }
  bool is_get_or_head() const {
    return message.method() == boost::beast::http::verb::get || is_head();
  }
  bool has(std::string_view name) const { return message.find(name) != message.end(); }
  // The field's value, "" when it is missing.
  std::string_view header(std::string_view name) const {
    auto it = message.find(name);
    return it == message.end() ? std::string_view{} : std::string_view(it->value());
  }
};

// "/a%20b?x" -> path "/a b", query "x". A "%" not followed by two hex digits stays as it is.
void split_target(std::string_view target, std::string& path, std::string& query);
std::string percent_decode(std::string_view text);
