#include "target_address.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool in_v4(std::uint32_t a, std::uint32_t net, int bits) {
  std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (a & mask) == (net & mask);
}

constexpr std::uint32_t v4(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

bool is_public_v4(std::uint32_t a) {
  struct Net {
    std::uint32_t net;
    int bits;
  };
  static constexpr Net refused[] = {
      {v4(0, 0, 0, 0), 8},      {v4(10, 0, 0, 0), 8},     {v4(100, 64, 0, 0), 10},
      {v4(127, 0, 0, 0), 8},    {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},
      {v4(192, 0, 0, 0), 24},   {v4(192, 0, 2, 0), 24},   {v4(192, 88, 99, 0), 24},
      {v4(192, 168, 0, 0), 16}, {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24},
      {v4(203, 0, 113, 0), 24}, {v4(224, 0, 0, 0), 4},    {v4(240, 0, 0, 0), 4}};
  for (const Net& n : refused)
    if (in_v4(a, n.net, n.bits)) return false;
  return true;
}

bool is_public_v6(const boost::asio::ip::address_v6& a) {
  std::array<unsigned char, 16> b = a.to_bytes();
  bool v4_compatible =
      std::all_of(b.begin(), b.begin() + 12, [](unsigned char x) { return x == 0; });
  if (a.is_v4_mapped() || v4_compatible ||
      (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b)) {  // NAT64 64:ff9b::/96
    return is_public_v4(v4(b[12], b[13], b[14], b[15]));
  }
  if (a.is_loopback() || a.is_unspecified() || a.is_link_local() || a.is_site_local() ||
      a.is_multicast())
    return false;
  if ((b[0] & 0xfe) == 0xfc) return false;  // unique local fc00::/7
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;  // documentation
  if (b[0] == 0x20 && b[1] == 0x02) return false;  // 6to4, which can wrap any IPv4
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return false;  // Teredo
  return (b[0] & 0xe0) == 0x20;  // global unicast 2000::/3
}

}  // namespace

bool is_public_address(const boost::asio::ip::address& address) {
  if (address.is_v4()) return is_public_v4(address.to_v4().to_uint());
  return is_public_v6(address.to_v6());
}
