#include "pack_proxy.h"

PackProxy::PackProxy(boost::asio::io_context& io, const ProxyLimits& limits,
                     std::vector<std::string> allow_hosts, const ServiceAnswers& answers,
                     const PackFiles& packs)
    : io_(io),
      limits_(limits),
      allow_hosts_(std::move(allow_hosts)),
      answers_(answers),
      packs_(packs) {}

void PackProxy::fetch(const HttpRequest&, const Reply& reply) {
  reply(HttpAnswer::plain(501, "not yet\n"));
}

void PackProxy::transfer_ended(const std::string&) {}
