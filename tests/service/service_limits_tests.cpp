// The service's limits against clients that break the rules or stall: refused framing and
// oversized heads, the body limit while a body arrives, pipelined requests, the head and idle
// deadlines, and the caps on connections where the longest-waiting connection makes room.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "http_fetch.h"
#include "malformed_requests.h"
#include "raw_connection.h"
#include "service_fixture.h"

namespace {

// Failure messages show a case by its name, not as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
// The requires clause keeps this overload to types with a name member, so parameters of other
// types are still printed in GoogleTest's own way.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LimitsTest : public ::testing::Test {
 protected:
  // The packs are in the folder before the launch, and their contents, "first" and "second", are
  // what the tests search replies for. ASSERT_TRUE needs a function that returns void, so a failed
  // start is reported through the assertion and not as a result.
  void start(const std::vector<std::string>& args = {}) {
    service_.put_pack("a.txt", "first");
    service_.put_pack("b.txt", "second");
    ASSERT_TRUE(service_.start(args)) << service_.error();
  }

  // Whatever is passed in `more` has to be whole header lines that end in CRLF, because the CRLF
  // added after it closes the head. With "Connection: close\r\n" the head ends in that line and a
  // blank one; with "" the blank line follows Host directly.
  std::string get_head(const std::string& path, const std::string& more = "") const {
    return "GET " + path + " HTTP/1.1\r\nHost: a\r\n" + more + "\r\n";
  }

  // A connection that is open and answers: it sends a request and reads the answer.
  bool answers(RawConnection& c) const {
    // The read stops at "first", which is the whole body of a.txt, so the connection is left open
    // and the same object can be asked again. A failed send skips the read and gives false.
    return c.send(get_head("/packs/a.txt")) &&
           c.read_until("first", 3s).find("first") != std::string::npos;
  }

  ServiceFixture service_;
};

class MalformedRequestTest : public LimitsTest,
                             public ::testing::WithParamInterface<MalformedRequest> {};

TEST_P(MalformedRequestTest, IsRefusedAndTheConnectionEnds) {
  start();
  RawConnection c(service_.port());
  c.send(GetParam().bytes);
  // The reply is judged by what came back, not by whether send took all the bytes, since the
  // service may refuse before it has read them all.
  std::string reply = c.read_all(5s);
  EXPECT_EQ(status_of(reply), GetParam().status) << reply.substr(0, 200);
  EXPECT_NE(reply.find("Connection: close"), std::string::npos);
  // Nothing after the refusal is read as a request of its own.
  EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos);
  // The log line may be written a moment after the reply arrives, so the test waits for it. The
  // spaces around the status below make it match as a field of its own, not as digits inside a
  // longer number.
  std::vector<std::string> log = service_.wait_for_log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" " + std::to_string(GetParam().status) + " "), std::string::npos)
      << log[0];
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Framing, MalformedRequestTest, ::testing::ValuesIn(malformed_requests()),
                         [](const auto& p) { return p.param.name; });

struct AcceptedCase {
  std::string name;
  std::string bytes;
  std::string answer;  // the body that must come back
};

class AcceptedRequestTest : public LimitsTest,
                            public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedRequestTest, IsAnswered) {
  start();
  RawConnection c(service_.port());
  c.send(GetParam().bytes);
  // The blank line that ends the head is part of the search text. Without it a short answer such
  // as "0" would match a digit in the status line or a header.
  std::string reply = c.read_until("\r\n\r\n" + GetParam().answer, 5s);
  EXPECT_EQ(status_of(reply), 200) << reply.substr(0, 300);
  EXPECT_TRUE(reply.ends_with("\r\n\r\n" + GetParam().answer)) << reply.substr(0, 300);
}

// `body` as a chunked body of two chunks.
std::string chunked(const std::string& body) {
  // A chunk is its size in hex, CRLF, the data and CRLF. "z=nothing" has 9 bytes, so half is 4 and
  // the chunks are "4", "z=no" and "5", "thing", followed by the closing "0" chunk. The body needs
  // at least 2 bytes: with fewer, the first half is empty and its zero size would end the body
  // before the rest.
  auto chunk = [](const std::string& part) {
    char size[20];
    std::snprintf(size, sizeof size, "%zx", part.size());
    return size + std::string("\r\n") + part + "\r\n";
  };
  std::size_t half = body.size() / 2;
  return chunk(body.substr(0, half)) + chunk(body.substr(half)) + "0\r\n\r\n";
}

// Coding names compare without regard to case, and HTTP/1.0 does not require Host, so both forms
// must pass. The answer "0" shows that the body was read and its link judged unacceptable, which
// is still a 200.
INSTANTIATE_TEST_SUITE_P(
    Framing, AcceptedRequestTest,
    ::testing::Values(
        AcceptedCase{"many_header_lines_within_the_limit",
                     "GET /packs/a.txt HTTP/1.1\r\nHost: a\r\n" + header_lines(99, 10) + "\r\n",
                     "first"},
        AcceptedCase{"chunked_in_any_case",
                     validation_head("Transfer-Encoding: Chunked\r\n") + chunked("z=nothing"), "0"},
        AcceptedCase{"empty_lines_before_the_request",
                     "\r\n\r\nGET /packs/a.txt HTTP/1.1\r\nHost: a\r\n\r\n", "first"},
        AcceptedCase{"http_1_0_without_host", "GET /packs/a.txt HTTP/1.0\r\n\r\n", "first"}),
    [](const auto& p) { return p.param.name; });

TEST_F(LimitsTest, ChunkedBodyIsReadWhole) {
  start();
  RawConnection c(service_.port());
  // The chunk border falls in the middle of the link, so the answer "1" can come only if both
  // halves were joined before the link was checked.
  c.send(validation_head("Transfer-Encoding: chunked\r\n") +
         chunked("z=" + service_.url("/packs/a.txt")));
  std::string reply = c.read_until("\r\n\r\n1", 2s);
  EXPECT_TRUE(reply.ends_with("\r\n\r\n1")) << reply;
}

TEST_F(LimitsTest, ExpectContinueGetsTheGoAheadBeforeTheBody) {
  start();
  RawConnection c(service_.port());
  // Only the head goes out here; the 9 announced bytes are held back until the interim 100 has
  // arrived. A service that waited for the body first would send nothing and the read would time
  // out.
  c.send(validation_head("Content-Length: 9\r\nExpect: 100-continue\r\n"));
  EXPECT_EQ(status_of(c.read_until("\r\n\r\n", 2s)), 100);
  c.send("z=nothing");
  std::string reply = c.read_until("\r\n\r\n0", 2s);
  EXPECT_EQ(status_of(reply), 200) << reply;
}

TEST_F(LimitsTest, ExpectContinueWithABodyOverTheLimitIsRefusedAtOnce) {
  start();
  RawConnection c(service_.port());
  // None of the announced body is sent, so the 413 has to come from the Content-Length value
  // alone.
  c.send(validation_head("Content-Length: 100000000\r\nExpect: 100-continue\r\n"));
  EXPECT_EQ(status_of(c.read_until("\r\n\r\n", 2s)), 413);
}

TEST_F(LimitsTest, PipelinedRequestsAreAnsweredInOrder) {
  start();
  RawConnection c(service_.port());
  std::string post = validation_head("Content-Length: 9\r\n") + "z=nothing";
  // All four requests leave in one send, so the later ones are already waiting while the first is
  // answered. The last asks for a close, which lets read_all finish without waiting for the idle
  // deadline.
  c.send(get_head("/packs/b.txt") + get_head("/packs/missing.txt") + post +
         get_head("/packs/a.txt", "Connection: close\r\n"));
  std::string reply = c.read_all(5s);
  std::size_t second = reply.find("\r\n\r\nsecond");
  std::size_t missing = reply.find("404 Not Found");
  std::size_t zero = reply.find("\r\n\r\n0");
  std::size_t first = reply.find("\r\n\r\nfirst");
  // Checking this one position is enough. A missing earlier answer gives npos, the largest value,
  // which cannot be less than the position after it, so one of the comparisons below fails.
  ASSERT_NE(first, std::string::npos) << reply;
  EXPECT_LT(second, missing);
  EXPECT_LT(missing, zero);
  EXPECT_LT(zero, first);
  EXPECT_EQ(service_.wait_for_log(4).size(), 4u);
}

TEST_F(LimitsTest, PipelinedRequestWaitsForASlowAnswerBeforeIt) {
  service_.put_pack("slow.zip", std::string(4000, 's'));
  // 4000 bytes at 20000 a second take about 0.2 s, and the second request is there during all of
  // it. Finding the 4000 letters in one unbroken run shows that no other answer was written
  // between them.
  start({"--slow-bytes-per-second", "20000"});
  RawConnection c(service_.port());
  c.send(get_head("/packs/slow.zip") + get_head("/packs/a.txt", "Connection: close\r\n"));
  std::string reply = c.read_all(5s);
  std::size_t slow_end = reply.find(std::string(4000, 's'));
  ASSERT_NE(slow_end, std::string::npos) << reply.size();
  EXPECT_GT(reply.find("\r\n\r\nfirst"), slow_end);
}

TEST_F(LimitsTest, HeadDeadlineEndsAClientThatSendsByteByByte) {
  start({"--head-timeout", "1"});
  RawConnection slow(service_.port());
  // The clock starts before the first byte is sent, so the measured time includes the service's
  // one-second deadline. The lower bound of 900 ms leaves a little slack for timers.
  auto began = Clock::now();
  std::string head = get_head("/packs/a.txt", "X-Padding: " + std::string(100, 'p') + "\r\n");
  bool still_open = true;
  // A byte every 50 ms would take the head 7 s; the deadline counts from its first byte.
  for (std::size_t i = 0; i < head.size() && still_open; ++i) {
    still_open = slow.send(head.substr(i, 1));
    // This call both paces the loop at one byte per 50 ms and notices the close, so the loop ends
    // soon after the deadline strikes.
    if (slow.closed_within(50ms)) break;
  }
  auto took = Clock::now() - began;
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 3s);
  // A new client is served afterwards, so the slow one did not take the service down with it.
  RawConnection other(service_.port());
  EXPECT_TRUE(answers(other));
}

TEST_F(LimitsTest, IdleDeadlineEndsAKeptAliveConnection) {
  start({"--idle-timeout", "1"});
  RawConnection c(service_.port());
  ASSERT_TRUE(answers(c));
  // The idle time is measured from the moment the answer was read, slightly after the service
  // finished sending it, hence 900 ms and not a full second.
  auto began = Clock::now();
  EXPECT_TRUE(c.closed_within(3s));
  EXPECT_GE(Clock::now() - began, 900ms);
}

TEST_F(LimitsTest, ConnectionKeptAliveWithinTheIdleDeadlineServesTheNextRequest) {
  start({"--idle-timeout", "2"});
  RawConnection c(service_.port());
  ASSERT_TRUE(answers(c));
  // Half a second is well inside the two-second deadline, and the second request uses the same
  // connection.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(answers(c));
}

struct CapCase {
  std::string name;
  std::string option;
};

class ConnectionCapTest : public LimitsTest, public ::testing::WithParamInterface<CapCase> {};

// Three connections wait (two idle after a request, one with half a head); a fourth client
// with a request ready is served, and the one that waited longest made room for it.
TEST_P(ConnectionCapTest, OldestWaitingConnectionMakesRoom) {
  start({GetParam().option, "3"});
  RawConnection oldest(service_.port());
  ASSERT_TRUE(answers(oldest));
  RawConnection half(service_.port());
  // There is no blank line yet, so the service has to keep this connection waiting for the rest of
  // its head.
  half.send("GET /packs/a.txt HTTP/1.1\r\n");
  // The pause lets the half head reach the service before the next connection opens, which fixes
  // the waiting order as oldest, half, idle.
  std::this_thread::sleep_for(50ms);
  RawConnection idle(service_.port());
  ASSERT_TRUE(answers(idle));

  RawConnection fresh(service_.port());
  EXPECT_TRUE(answers(fresh));
  EXPECT_TRUE(oldest.closed_within(1s));
  // The missing rest of the head completes the request begun above, which works only if this
  // connection was not the one closed.
  half.send("Host: a\r\n\r\n");
  EXPECT_NE(half.read_until("first", 2s).find("first"), std::string::npos);
  EXPECT_TRUE(answers(idle));
}

// All the clients connect over loopback and count as one client, so a cap of 3 per client and a
// cap of 3 in total are reached by the same steps.
INSTANTIATE_TEST_SUITE_P(Caps, ConnectionCapTest,
                         ::testing::Values(CapCase{"per_client", "--max-connections-per-client"},
                                           CapCase{"in_total", "--max-connections"}),
                         [](const auto& p) { return p.param.name; });

TEST_F(LimitsTest, BusyConnectionsAreNeverClosedForRoom) {
  service_.put_pack("slow.zip", std::string(12000, 's'));
  // 12000 bytes at 10000 a second keep each download busy for about 1.2 s, so both are still
  // running when the third client arrives after 400 ms.
  start({"--max-connections-per-client", "2", "--slow-bytes-per-second", "10000"});
  auto download = [this] {
    // The async policy starts the download at once; a deferred one would begin only at get().
    return std::async(std::launch::async,
                      [this] { return fetch({.url = service_.url("/packs/slow.zip")}); });
  };
  auto first = download();
  auto second = download();
  std::this_thread::sleep_for(400ms);
  // No connection waits, so there is no room: the third client is turned away.
  RawConnection third(service_.port());
  EXPECT_TRUE(third.closed_within(1s));
  EXPECT_EQ(first.get().body.size(), 12000u);
  EXPECT_EQ(second.get().body.size(), 12000u);
}

TEST_F(LimitsTest, AtTheTotalCapNewConnectionsWaitForRoom) {
  service_.put_pack("slow.zip", std::string(10000, 's'));
  // The download takes about 1 s and the second client starts after 0.3 s, so it should wait about
  // 0.7 s. The bound of 0.4 s at the end leaves room for a slow start.
  start({"--max-connections", "1", "--slow-bytes-per-second", "10000"});
  auto slow = std::async(std::launch::async,
                         [this] { return fetch({.url = service_.url("/packs/slow.zip")}); });
  std::this_thread::sleep_for(300ms);
  HttpReply later = fetch({.url = service_.url("/packs/a.txt")});
  HttpReply first = slow.get();
  EXPECT_EQ(first.body.size(), 10000u);
  EXPECT_EQ(later.body, "first");
  // The second client was let in only after the download had ended.
  EXPECT_GE(later.seconds, 0.4);
}

struct LimitOptionCase {
  std::string name;
  std::vector<std::string> args;
  std::string config;  // the config file's JSON, "" for none
  std::string complaint;
};

class BadLimitTest : public ::testing::TestWithParam<LimitOptionCase> {};

TEST_P(BadLimitTest, RefusesToStartWithUsageStatus) {
  ServiceFixture service;
  // An empty string means that no config is written for the case, so the complaint must then come
  // from the arguments.
  if (!GetParam().config.empty()) service.write_config(GetParam().config);
  EXPECT_FALSE(service.start(GetParam().args));
  EXPECT_NE(service.stderr_text().find(GetParam().complaint), std::string::npos)
      << service.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BadLimitTest,
    ::testing::Values(
        LimitOptionCase{"timeout_zero", {"--head-timeout", "0"}, "", "--head-timeout: takes 1"},
        LimitOptionCase{"not_a_number", {"--max-connections", "many"}, "", "whole number"},
        LimitOptionCase{"body_limit_too_small", {"--max-body-bytes", "10"}, "", "takes 1024"},
        LimitOptionCase{"unknown_config_limit",
                        {},
                        R"({"limits": {"max_threads": 4}})",
                        "unknown limit \"max_threads\""},
        LimitOptionCase{"config_limit_not_a_number",
                        {},
                        R"({"limits": {"max_body_bytes": "64k"}})",
                        "must be a whole number"},
        LimitOptionCase{"proxy_mode", {}, R"({"proxy": "on"})", "\"proxy\" must be"}),
    [](const auto& p) { return p.param.name; });

TEST(LimitConfigTest, ConfigSetsALimitAndTheOptionOverridesIt) {
  ServiceFixture service;
  service.put_pack("a.txt", "first");
  service.write_config(R"({"limits": {"max_body_bytes": 2048, "max_header_lines": 5}})");
  ASSERT_TRUE(service.start({"--max-body-bytes", "4096"})) << service.error();
  // "z=" and size - 2 letters make a body of exactly `size` bytes, so the size must be at least 2.
  // Each call opens its own connection, so a refusal cannot affect the next one.
  auto status_for_body = [&](std::size_t size) {
    RawConnection c(service.port());
    c.send(validation_head("Content-Length: " + std::to_string(size) + "\r\n") +
           "z=" + std::string(size - 2, 'a'));
    return status_of(c.read_until("\r\n\r\n", 2s));
  };
  // 4000 bytes lie over the config's 2048 and under the option's 4096, so a 200 shows that the
  // option won. 5000 is over both.
  EXPECT_EQ(status_for_body(4000), 200);
  EXPECT_EQ(status_for_body(5000), 413);
  RawConnection c(service.port());
  // No option sets the number of header lines, so the 431 shows that overriding one limit leaves
  // the config's other limit in force.
  c.send("GET /packs/a.txt HTTP/1.1\r\nHost: a\r\n" + header_lines(6, 3) + "\r\n");
  EXPECT_EQ(status_of(c.read_until("\r\n\r\n", 2s)), 431);
}

}  // namespace
