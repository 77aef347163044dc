#pragma once
#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/fields.hpp>
#include <string>
#include <string_view>
#include <vector>

// The front proxies whose X-Forwarded-For is believed. A request that comes from one of them is
// counted and logged under the address the header names: the right-most one that is not itself
// a listed proxy. From any other peer the header is ignored, so a client cannot choose the
// address it is counted under.
class TrustedProxies {
 public:
  // Adds one proxy's address; false when `text` is not an IPv4 or IPv6 address.
  bool add(std::string_view text);
  bool trusts(const boost::asio::ip::address& peer) const;
  // The client a request from `peer` with `headers` stands for, as an address text.
  std::string client_of(const boost::asio::ip::address& peer,
                        const boost::beast::http::fields& headers) const;

 private:
  std::vector<boost::asio::ip::address> addresses_;
};

// An address as the service writes it: an IPv4 address mapped into IPv6 is written as IPv4.
boost::asio::ip::address plain_address(boost::asio::ip::address a);
std::string address_text(const boost::asio::ip::address& a);
