#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

// One request through libcurl, as an ordinary client sends it.
struct HttpCall {
  std::string url;
  std::vector<std::string> headers;
  std::optional<std::string> post;  // a POST body
  bool head = false;
  bool path_as_is = false;  // send "/../" as it stands
};

struct HttpReply {
  int code = 0;  // CURLcode: 0 when the transfer went through
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  double seconds = 0;
  double first_byte_seconds = 0;

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

HttpReply fetch(const HttpCall& call);
// `text` with every byte outside unreserved characters as %pan_x, for a query value.
std::string url_encoded(const std::string& text);
