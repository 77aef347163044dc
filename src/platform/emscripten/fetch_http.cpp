// Stub until the browser's HTTP client lands (see README.md here): every request fails as with no
// network.
#include <cctype>
#include <map>
#include <string>
#include <utility>

#include "../http.h"

namespace http {
namespace {

class NoNetworkClient : public Client {
 public:
  RequestId start(const Request&, Callback on_report) override {
    RequestId id = ++last_;
    pending_.emplace(id, std::move(on_report));
    return id;
  }
  void cancel(RequestId id) override { pending_.erase(id); }
  void poll() override {
    auto reports = std::move(pending_);
    pending_.clear();
    for (auto& [id, report] : reports)
      report({.id = id, .state = State::failed, .error = "No internet connection"});
  }
  std::size_t active() const override { return pending_.size(); }
  bool network_available() override { return false; }
  void set_network_enabled(bool) override {}

 private:
  RequestId last_ = 0;
  std::map<RequestId, Callback> pending_;
};

}  // namespace

std::unique_ptr<Client> make_client(ClientOptions) { return std::make_unique<NoNetworkClient>(); }

std::string form_encode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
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
