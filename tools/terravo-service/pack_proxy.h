#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "http_answer.h"
#include "http_request.h"
#include "options.h"

class ServiceAnswers;
class PackFiles;
struct ProxyUse;

// GET /0/fetch?url=LINK: fetches a pack for the browser edition, which may read only servers
// that allow it. Only links the validation accepts, and only the kinds the app downloads (a
// path ending in .zip or .trvo, or the file-sharing host's direct links); Range and If-Range go
// through, and the target's status, Content-Range, ETag, Last-Modified and length come back.
// The target's name is looked up once and that address is connected to directly; private,
// loopback and link-local addresses are refused unless allow_hosts names the address itself.
// Redirects are followed only while they keep to the same rules. Links to this service's own
// packs are answered from the packs folder.
class PackProxy {
 public:
  PackProxy(boost::asio::io_context& io, const ProxyLimits& limits,
            std::vector<std::string> allow_hosts, const ServiceAnswers& answers,
            const PackFiles& packs, std::vector<FaultOptions::LookupForHost> fake_lookups = {});
  ~PackProxy();
  PackProxy(const PackProxy&) = delete;
  PackProxy& operator=(const PackProxy&) = delete;

  void fetch(const HttpRequest& req, const Reply& reply);

 private:
  std::string why_not(std::string_view link) const;
  bool may_connect(const boost::asio::ip::address& address) const;
  std::optional<std::vector<boost::asio::ip::address>> fake_lookup(const std::string& host);

  boost::asio::io_context& io_;
  const ProxyLimits& limits_;
  std::vector<std::string> allow_hosts_;
  const ServiceAnswers& answers_;
  const PackFiles& packs_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  // The test aid's answers per host, and how many lookups of each were answered.
  std::vector<FaultOptions::LookupForHost> fake_lookups_;
  std::vector<std::size_t> fake_lookups_done_;
  // Transfers in progress and started, per client; shared with the transfers, which may end
  // after the proxy when the service stops.
  std::shared_ptr<ProxyUse> use_;
};
