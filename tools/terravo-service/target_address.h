#pragma once
#include <boost/asio/ip/address.hpp>

// True for an address on the public internet. False for loopback, private networks (RFC 1918,
// unique local), link-local, shared address space (carrier NAT), unspecified, multicast,
// broadcast and reserved ranges, and for IPv4-mapped or NAT64 forms of these: addresses that a
// proxy reached from outside must not be turned against.
bool is_public_address(const boost::asio::ip::address& address);
