// The attacks a service on the internet meets, on loopback and bounded: a thousand slow or idle
// connections while ordinary clients are served, huge chunked bodies, and rounds of malformed
// requests, with the service's memory read from /proc.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "http_fetch.h"
#include "malformed_requests.h"
#include "process_memory.h"
#include "raw_connection.h"
#include "service_fixture.h"

namespace {

// Failure messages show a case by its name, not as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using namespace std::chrono_literals;

// Under AddressSanitizer freed memory is held in quarantine, so the service's memory figures
// say nothing about its own: the memory goals are checked only in ordinary builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_figures_hold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memory_figures_hold = false;
#else
constexpr bool memory_figures_hold = true;
#endif
#else
constexpr bool memory_figures_hold = true;
#endif

bool raise_descriptor_limit(rlim_t wanted) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(limit.rlim_max, std::max(limit.rlim_cur, wanted));
  setrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur >= wanted;
}

class AttackTest : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& args = {}) {
    service_.put_pack("north.trvo", "descriptor");
    ASSERT_TRUE(service_.start(args)) << service_.error();
    // The first answers settle the service's buffers: idle is measured after them.
    for (int i = 0; i < 3; ++i) fetch({.url = service_.url("/packs/north.trvo")});
    idle_kb_ = status_kb(service_.pid(), "VmRSS:");
  }

  ServiceFixture service_;
  long idle_kb_ = 0;
};

struct CrowdCase {
  std::string name;
  std::vector<std::string> args;
};

class CrowdTest : public AttackTest, public ::testing::WithParamInterface<CrowdCase> {};

// Half the crowd connects and sends nothing, half sends most of a request head and then a byte
// now and then. Ordinary clients, each on a new connection, must all be answered meanwhile.
TEST_P(CrowdTest, ThousandSlowOrIdleConnectionsKeepNoOneOut) {
  if (!raise_descriptor_limit(2200)) GTEST_SKIP() << "fewer than 2200 descriptors allowed";
  start(GetParam().args);
  std::vector<RawConnection> idle, slow;
  for (int i = 0; i < 500; ++i) {
    idle.emplace_back(service_.port());
    slow.emplace_back(service_.port());
    slow.back().send("GET /packs/north.trvo HTTP/1.1\r\nHost: a\r\nX-Slow: ");
  }
  std::atomic<bool> attacking = true;
  std::thread trickle([&] {
    while (attacking) {
      for (RawConnection& c : slow) c.send("s");
      std::this_thread::sleep_for(100ms);
    }
  });

  std::vector<double> took_ms;
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    HttpReply r = fetch({.url = service_.url("/packs/north.trvo")});
    answered += r.status == 200 && r.body == "descriptor";
    took_ms.push_back(r.seconds * 1000);
  }
  long during_kb = status_kb(service_.pid(), "VmRSS:");
  attacking = false;
  trickle.join();

  EXPECT_EQ(answered, 100);
  std::ranges::sort(took_ms);
  std::printf(
      "  [ ordinary requests during the crowd: p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
      "service %ld kB idle, %ld kB during ]\n",
      took_ms[50], took_ms[98], took_ms.back(), idle_kb_, during_kb);
  RecordProperty("p99_ms", std::to_string(took_ms[98]));
  // Lenient, for a loaded machine: the figure that matters is in the benchmark.
  EXPECT_LT(took_ms[98], 2000.0);
}

INSTANTIATE_TEST_SUITE_P(Attacks, CrowdTest,
                         ::testing::Values(CrowdCase{"default_limits", {}},
                                           CrowdCase{"caps_above_the_crowd",
                                                     {"--max-connections-per-client", "5000",
                                                      "--max-connections", "5000"}}),
                         [](const auto& p) { return p.param.name; });

// Sends a chunked body of up to `megabytes` MiB until the service answers or the connection
// ends; returns the answer.
std::string post_chunked(int port, int megabytes) {
  RawConnection c(port);
  c.send(validation_head("Transfer-Encoding: chunked\r\n"));
  std::string chunk = "100000\r\n" + std::string(1 << 20, 'z') + "\r\n";
  for (int i = 0; i < megabytes; ++i) {
    std::string answer = c.read_until("\r\n\r\n", 0ms);
    if (!answer.empty()) return answer;
    if (!c.send(chunk)) break;
  }
  return c.read_until("\r\n\r\n", 2s);
}

TEST_F(AttackTest, ChunkedPostOf200MegabytesIsRefusedAtTheLimit) {
  start();
  std::vector<std::thread> posts;
  std::atomic<int> refused = 0;
  for (int i = 0; i < 4; ++i)
    posts.emplace_back([&] { refused += status_of(post_chunked(service_.port(), 200)) == 413; });
  for (std::thread& t : posts) t.join();
  EXPECT_EQ(refused, 4);
  long peak_kb = status_kb(service_.pid(), "VmHWM:");
  std::printf("  [ four 200 MB chunked posts: service %ld kB idle, peak %ld kB ]\n", idle_kb_,
              peak_kb);
  if (memory_figures_hold) {
    EXPECT_LT(peak_kb - idle_kb_, 32 * 1024);
  }
  EXPECT_EQ(fetch({.url = service_.url("/packs/north.trvo")}).body, "descriptor");
}

TEST_F(AttackTest, MemoryReturnsAfterRoundsOfMalformedRequests) {
  if (!raise_descriptor_limit(1200)) GTEST_SKIP() << "fewer than 1200 descriptors allowed";
  // Every round holds 680 connections at once, over the default cap for one client.
  start({"--max-connections-per-client", "2000"});
  for (int round = 0; round < 10; ++round) {
    std::vector<RawConnection> refused, dropped;
    for (const MalformedRequest& m : malformed_requests()) {
      for (int copy = 0; copy < 20; ++copy) {
        refused.emplace_back(service_.port());
        refused.back().send(m.bytes);
      }
    }
    // Heads left half-sent, then dropped.
    for (int i = 0; i < 300; ++i) {
      dropped.emplace_back(service_.port());
      dropped.back().send("GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(8000, 'x'));
    }
    for (RawConnection& c : refused) EXPECT_NE(status_of(c.read_until("\r\n\r\n", 2s)), 0);
    EXPECT_EQ(status_of(post_chunked(service_.port(), 8)), 413);
  }
  // The refused connections end within the service's moment of lingering.
  std::this_thread::sleep_for(1500ms);
  long after_kb = status_kb(service_.pid(), "VmRSS:");
  std::printf(
      "  [ ten rounds of malformed requests: service %ld kB idle, %ld kB after, peak %ld kB ]\n",
      idle_kb_, after_kb, status_kb(service_.pid(), "VmHWM:"));
  if (memory_figures_hold) {
    EXPECT_LT(after_kb - idle_kb_, 16 * 1024);
  }
  EXPECT_EQ(fetch({.url = service_.url("/packs/north.trvo")}).body, "descriptor");
}

}  // namespace
