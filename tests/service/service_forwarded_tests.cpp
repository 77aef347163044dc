// A service behind a front proxy: whose address a request is counted and logged under when it
// carries X-Forwarded-For, from a listed proxy and from any other peer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http_fetch.h"
#include "raw_connection.h"
#include "service_fixture.h"

namespace {

using namespace std::chrono_literals;

template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The client field of a request line: "TIME CLIENT METHOD TARGET ...".
std::string client_in(const std::string& line) {
  std::size_t from = line.find(' ') + 1;
  return line.substr(from, line.find(' ', from) - from);
}

struct ForwardedCase {
  std::string name;
  std::vector<std::string> trusted;  // --trusted-proxy values; the test client is 127.0.0.1
  std::vector<std::string> headers;
  std::string client;  // as logged
};

class ForwardedClientTest : public ::testing::TestWithParam<ForwardedCase> {};

TEST_P(ForwardedClientTest, IsLoggedUnderTheAddressTheTrustedHopsName) {
  ServiceFixture service;
  service.put_pack("north.trvo", "descriptor");
  std::vector<std::string> args;
  for (const std::string& proxy : GetParam().trusted)
    args.insert(args.end(), {"--trusted-proxy", proxy});
  ASSERT_TRUE(service.start(args)) << service.error();
  HttpReply reply = fetch({.url = service.url("/packs/north.trvo"), .headers = GetParam().headers});
  EXPECT_EQ(reply.status, 200);
  std::vector<std::string> log = service.wait_for_log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(client_in(log[0]), GetParam().client) << log[0];
}

INSTANTIATE_TEST_SUITE_P(
    Hops, ForwardedClientTest,
    ::testing::Values(
        ForwardedCase{"from_an_untrusted_peer_is_ignored",
                      {"10.0.0.2"},
                      {"X-Forwarded-For: 203.0.113.7"},
                      "127.0.0.1"},
        ForwardedCase{"from_a_trusted_peer_is_used",
                      {"127.0.0.1"},
                      {"X-Forwarded-For: 203.0.113.7"},
                      "203.0.113.7"},
        ForwardedCase{"spoofed_hops_before_the_proxys_own_are_ignored",
                      {"127.0.0.1"},
                      {"X-Forwarded-For: 198.51.100.1, 203.0.113.7"},
                      "203.0.113.7"},
        ForwardedCase{"a_chain_of_trusted_proxies_is_walked_back",
                      {"127.0.0.1", "10.0.0.2"},
                      {"X-Forwarded-For: 198.51.100.1, 203.0.113.7, 10.0.0.2"},
                      "203.0.113.7"},
        ForwardedCase{"a_hop_that_is_not_listed_ends_the_chain",
                      {"127.0.0.1"},
                      {"X-Forwarded-For: 203.0.113.7, 10.0.0.2"},
                      "10.0.0.2"},
        ForwardedCase{"several_header_lines_read_as_one_list",
                      {"127.0.0.1"},
                      {"X-Forwarded-For: 198.51.100.1", "X-Forwarded-For: 203.0.113.7"},
                      "203.0.113.7"},
        ForwardedCase{
            "an_ipv6_client", {"127.0.0.1"}, {"X-Forwarded-For: 2001:db8::5"}, "2001:db8::5"},
        ForwardedCase{"what_is_no_address_leaves_the_proxy",
                      {"127.0.0.1"},
                      {"X-Forwarded-For: 203.0.113.7, a.example"},
                      "127.0.0.1"},
        ForwardedCase{"a_trusted_peer_without_the_header", {"127.0.0.1"}, {}, "127.0.0.1"}),
    [](const auto& p) { return p.param.name; });

TEST(ForwardedClient, TrustedProxiesComeFromTheConfigToo) {
  ServiceFixture service;
  service.put_pack("north.trvo", "descriptor");
  service.write_config(R"({"trusted_proxies": ["::1", "127.0.0.1"]})");
  ASSERT_TRUE(service.start()) << service.error();
  fetch({.url = service.url("/packs/north.trvo"), .headers = {"X-Forwarded-For: 203.0.113.7"}});
  std::vector<std::string> log = service.wait_for_log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(client_in(log[0]), "203.0.113.7");
}

TEST(ForwardedClient, AnEntryThatIsNoAddressStopsTheStart) {
  ServiceFixture by_option, by_config;
  EXPECT_FALSE(by_option.start({"--trusted-proxy", "proxy.example"}));
  EXPECT_NE(by_option.error().find("--trusted-proxy takes an IP address"), std::string::npos)
      << by_option.error();
  by_config.write_config(R"({"trusted_proxies": ["10.0.0.300"]})");
  EXPECT_FALSE(by_config.start());
  EXPECT_NE(by_config.error().find("\"trusted_proxies\" holds \"10.0.0.300\""), std::string::npos)
      << by_config.error();
}

// A front proxy keeps connections for all its clients: the per-client cap does not close its
// waiting ones to make room for its next, only the total cap counts them.
TEST(ForwardedClient, TrustedProxyIsHeldOnlyToTheTotalConnectionCap) {
  ServiceFixture service;
  service.put_pack("north.trvo", "descriptor");
  ASSERT_TRUE(service.start({"--trusted-proxy", "127.0.0.1", "--max-connections-per-client", "2"}))
      << service.error();
  std::vector<RawConnection> waiting;
  for (int i = 0; i < 3; ++i) waiting.emplace_back(service.port());
  std::this_thread::sleep_for(100ms);
  for (RawConnection& c : waiting) {
    c.send("GET /packs/north.trvo HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_NE(c.read_all(2s).find("descriptor"), std::string::npos);
  }
}

}  // namespace
