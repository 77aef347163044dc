#pragma once
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "http_answer.h"
#include "http_request.h"
#include "options.h"

class ServiceAnswers;
class PackFiles;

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
            const PackFiles& packs);
  PackProxy(const PackProxy&) = delete;
  PackProxy& operator=(const PackProxy&) = delete;

  void fetch(const HttpRequest& req, const Reply& reply);

  // Bookkeeping of one client's transfers, for the per-client limits.
  void transfer_ended(const std::string& client);

 private:
  struct ClientUse {
    std::size_t at_once = 0;
    std::deque<std::chrono::steady_clock::time_point> started;  // within the last hour
  };
  std::optional<HttpAnswer> refusal_for_client(const std::string& client);

  boost::asio::io_context& io_;
  const ProxyLimits& limits_;
  std::vector<std::string> allow_hosts_;
  const ServiceAnswers& answers_;
  const PackFiles& packs_;
  std::map<std::string, ClientUse> clients_;
  std::size_t at_once_ = 0;
};
