#include "trusted_proxies.h"

#include <algorithm>
#include <optional>

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<asio::ip::address> parse_address(std::string_view text) {
  boost::system::error_code ec;
  asio::ip::address a = asio::ip::make_address(trim(text), ec);
  if (ec) return std::nullopt;
  return plain_address(a);
}

// Every hop the headers name, the nearest last; several header lines read as one list.
std::vector<std::string_view> forwarded_hops(const http::fields& headers) {
  std::vector<std::string_view> hops;
  auto [first, last] = headers.equal_range("X-Forwarded-For");
  for (auto it = first; it != last; ++it) {
    std::string_view list = it->value();
    while (!list.empty()) {
      std::size_t comma = list.find(',');
      hops.push_back(trim(list.substr(0, comma)));
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
  }
  return hops;
}

}  // namespace

asio::ip::address plain_address(asio::ip::address a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a;
}

std::string address_text(const asio::ip::address& a) { return plain_address(a).to_string(); }

bool TrustedProxies::add(std::string_view text) {
  std::optional<asio::ip::address> a = parse_address(text);
  if (!a) return false;
  addresses_.push_back(*a);
  return true;
}

bool TrustedProxies::trusts(const asio::ip::address& peer) const {
  return std::ranges::find(addresses_, plain_address(peer)) != addresses_.end();
}

std::string TrustedProxies::client_of(const asio::ip::address& peer,
                                      const http::fields& headers) const {
  asio::ip::address client = plain_address(peer);
  if (!trusts(client)) return address_text(client);
  std::vector<std::string_view> hops = forwarded_hops(headers);
  // Walking back from the nearest hop: each trusted proxy vouches for the hop before it. What
  // is not an address ends the walk at the last proxy that handed it on.
  for (auto hop = hops.rbegin(); hop != hops.rend() && trusts(client); ++hop) {
    std::optional<asio::ip::address> a = parse_address(*hop);
    if (!a) break;
    client = *a;
  }
  return address_text(client);
}
