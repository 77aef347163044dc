// The pack proxy for the browser edition, GET /0/fetch?url=LINK, against a second service on
// loopback as the pack's host: what it passes through, and each of its refusals.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http_fetch.h"
#include "pack_bytes.h"
#include "service_fixture.h"

namespace {

// Failure messages show a case by its name, not as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
// The unnamed namespace makes this template private to the file, so test files that define the
// same one can be linked together.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using namespace std::chrono_literals;

// A GET on its own socket whose answer has begun: once its head is in, the service counts the
// transfer as under way, whatever the machine's load. The rest of the answer is read by `rest`.
class TransferUnderWay {
 public:
  // Blocks until the answer's head is in. If connecting or sending fails, it returns early with
  // nothing received, and status_line() is then "", so the callers' check for a 200 fails instead
  // of the constructor. Header lines passed in must each end in CRLF.
  TransferUnderWay(int port, const std::string& target, const std::string& headers = "")
      : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    if (send(fd_, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
      return;
    // One read can bring the end of the head and the start of the body together; the surplus stays
    // in received_, where rest() picks it up.
    while (received_.find("\r\n\r\n") == std::string::npos && read_some()) {
    }
  }
  ~TransferUnderWay() { close(fd_); }
  // Two copies would close the same descriptor twice, and the second close could hit a descriptor
  // opened since.
  TransferUnderWay(const TransferUnderWay&) = delete;
  TransferUnderWay& operator=(const TransferUnderWay&) = delete;

  std::string status_line() const { return received_.substr(0, received_.find("\r\n")); }
  // The body, once all of its Content-Length is in.
  std::string rest() {
    // Gives "" when no head or no Content-Length came. If the connection ends early, the result is
    // shorter than announced, which the test that stops the proxy relies on.
    std::size_t end = received_.find("\r\n\r\n");
    if (end == std::string::npos) return "";
    std::string head = received_.substr(0, end);
    // Header names may come in any case, so a lowered copy of the head is searched and the body
    // stays untouched. The cast to unsigned char is needed because tolower is undefined for
    // negative values.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading CRLF ties the match to the start of a line, so a header that merely ends in this
    // name is not taken. The search text has 17 characters, which is the offset to the value
    // below; stoul skips the space before the number.
    std::size_t field = head.find("\r\ncontent-length:");
    if (field == std::string::npos) return "";
    std::size_t length = std::stoul(head.substr(field + 17));
    // The 4 is the blank line's two CRLFs. With the blank line found at 200 and a length of 10000,
    // reading goes on until 10204 bytes are in.
    while (received_.size() < end + 4 + length && read_some()) {
    }
    return received_.substr(end + 4);
  }

 private:
  // Waits for data without a time limit. Both an orderly close (0) and an error (negative) give
  // false, which ends the callers' loops.
  bool read_some() {
    char buffer[4096];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string received_;
};

class ProxyTest : public ::testing::Test {
 protected:
  // Only files are placed here; each test starts the two services itself, with its own options.
  // The .txt file exists on the host, so a refusal to pass it on is not just a missing file.
  void SetUp() override {
    north_ = pack_bytes(10000, 1);
    target_.put_pack("north.zip", north_);
    target_.put_pack("north.trvo", "descriptor");
    target_.put_pack("notes.txt", "not a pack");
  }

  // The pack host first, then the proxy, which accepts the host by its address.
  void start(const std::vector<std::string>& target_args = {},
             const std::vector<std::string>& proxy_args = {},
             const std::string& allow_hosts = R"(["127.0.0.1"])") {
    ASSERT_TRUE(target_.start(target_args)) << target_.error();
    // allow_hosts is pasted into the config as it is, so it must be the text of a JSON list,
    // brackets and quotes included.
    proxy_.write_config(R"({"allow_hosts": )" + allow_hosts + "}");
    ASSERT_TRUE(proxy_.start(proxy_args)) << proxy_.error();
  }

  // The link is encoded so that a "?" or "&" of its own stays inside the url parameter and does
  // not start another one.
  HttpReply through_proxy(const std::string& link, std::vector<std::string> headers = {}) {
    return fetch(
        {.url = proxy_.url("/0/fetch?url=" + url_encoded(link)), .headers = std::move(headers)});
  }
  HttpReply pack(const std::string& name, std::vector<std::string> headers = {}) {
    return through_proxy(target_.url("/packs/" + name), std::move(headers));
  }
  // Held by pointer because the class cannot be copied or moved, while the tests need the socket
  // open until they read the rest.
  std::unique_ptr<TransferUnderWay> pack_under_way(const std::string& name,
                                                   const std::string& headers = "") {
    return std::make_unique<TransferUnderWay>(
        proxy_.port(), "/0/fetch?url=" + url_encoded(target_.url("/packs/" + name)), headers);
  }

  // target_ plays the pack's host and proxy_ is the service under test. Both are the same program,
  // so their logs can be compared to see which requests went through.
  ServiceFixture target_, proxy_;
  std::string north_;
};

TEST_F(ProxyTest, PassesThePackAndItsValidatorsOn) {
  start();
  // The direct answer supplies the expected validators, which depend on the file as written for
  // this run.
  HttpReply direct = fetch({.url = target_.url("/packs/north.zip")});
  HttpReply r = pack("north.zip");
  ASSERT_EQ(r.status, 200);
  // Compared inside EXPECT_TRUE so that a failure does not print 10000 raw bytes.
  EXPECT_TRUE(r.body == north_);
  EXPECT_EQ(r.header("etag"), direct.header("etag"));
  EXPECT_EQ(r.header("last-modified"), direct.header("last-modified"));
  EXPECT_EQ(r.header("content-length"), "10000");
  // Same-origin to the page, and nothing a browser would run or show.
  EXPECT_EQ(r.header("cross-origin-resource-policy"), "same-origin");
  EXPECT_EQ(r.header("content-type"), "application/octet-stream");
  EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(pack("north.trvo").body, "descriptor");
}

TEST_F(ProxyTest, RangeAndIfRangeGoThrough) {
  start();
  std::string etag = fetch({.url = target_.url("/packs/north.zip")}).header("etag");
  // bytes=100-199 includes both ends, so it is 100 bytes, the same as substr(100, 100). The etag
  // matches, so the range is honoured; with "other" below it does not, and the whole file comes
  // back.
  HttpReply part = pack("north.zip", {"Range: bytes=100-199", "If-Range: " + etag});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.header("content-range"), "bytes 100-199/10000");
  EXPECT_EQ(part.body, north_.substr(100, 100));
  HttpReply changed = pack("north.zip", {"Range: bytes=100-199", "If-Range: \"other\""});
  EXPECT_EQ(changed.status, 200);
  EXPECT_TRUE(changed.body == north_);
  EXPECT_EQ(pack("north.zip", {"Range: bytes=20000-"}).status, 416);
  // The four target requests are the direct one, the part, the whole file and the 416. Index 1 is
  // the part: 100 bytes logged there show that the range was passed on, not cut out of a full
  // download.
  std::vector<std::string> log = target_.wait_for_log(4);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NE(log[1].find("GET /packs/north.zip 206 100"), std::string::npos) << log[1];
}

struct RefusalCase {
  std::string name;
  std::string link;  // "{target}" stands for the pack host's address
  long status;
};

class ProxyRefusalTest : public ProxyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProxyRefusalTest, IsRefusedWithoutTouchingTheTarget) {
  start();
  std::string link = GetParam().link;
  // The pack host's port is known only once it runs, so the placeholder, 8 characters long, is
  // filled in after start().
  if (std::size_t at = link.find("{target}"); at != std::string::npos)
    link.replace(at, 8, target_.base_url());
  // An empty link stands for a request with no url parameter at all.
  HttpReply r = link.empty() ? fetch({.url = proxy_.url("/0/fetch")}) : through_proxy(link);
  EXPECT_EQ(r.status, GetParam().status) << r.body;
  EXPECT_EQ(r.header("cross-origin-resource-policy"), "same-origin");
  // An empty target log shows that the link was judged before a request was sent to the host.
  EXPECT_TRUE(target_.request_log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProxyRefusalTest,
    ::testing::Values(RefusalCase{"no_link", "", 400},
                      RefusalCase{"host_not_accepted", "http://elsewhere.example/north.zip", 403},
                      RefusalCase{"not_a_pack", "{target}/packs/notes.txt", 403},
                      RefusalCase{"pack_name_inside_the_query", "{target}/get?f=north.zip", 403},
                      RefusalCase{"other_scheme", "ftp://127.0.0.1/north.zip", 403},
                      RefusalCase{"no_scheme", "127.0.0.1/north.zip", 403}),
    [](const auto& p) { return p.param.name; });

TEST_F(ProxyTest, OnlyGetIsProxied) {
  start();
  HttpReply r =
      fetch({.url = proxy_.url("/0/fetch?url=" + url_encoded(target_.url("/packs/north.zip"))),
             .post = "x"});
  EXPECT_EQ(r.status, 405);
}

TEST_F(ProxyTest, NameOfALoopbackAddressIsRefusedUnlessTheAddressIsNamed) {
  // The name is on the list but the loopback address it resolves to is not, so accepting a name
  // does not by itself open an internal address.
  start({}, {}, R"(["localhost"])");
  HttpReply r =
      through_proxy("http://localhost:" + std::to_string(target_.port()) + "/packs/north.zip");
  EXPECT_EQ(r.status, 403);
  EXPECT_NE(r.body.find("not on the public internet"), std::string::npos) << r.body;
  EXPECT_TRUE(target_.request_log().empty());
}

// A name that answers an address the proxy may use, and on every later lookup one it may not
// (::1, which allow_hosts does not name): each transfer connects to the address that its own
// single lookup checked.
TEST_F(ProxyTest, TargetIsConnectedToAtTheAddressItsOneLookupChecked) {
  start({}, {"--fault-lookup", "rebind.example", "127.0.0.1/::1"},
        R"(["rebind.example", "127.0.0.1"])");
  std::string link = "http://rebind.example:" + std::to_string(target_.port()) + "/packs/north.zip";
  HttpReply first = through_proxy(link);
  EXPECT_EQ(first.status, 200);
  EXPECT_TRUE(first.body == north_);
  // The second transfer makes its own lookup and gets the address that is not allowed. The
  // target's log keeps a single line, from the first transfer.
  EXPECT_EQ(through_proxy(link).status, 403);
  EXPECT_EQ(target_.wait_for_log(1).size(), 1u);
}

TEST_F(ProxyTest, TargetsErrorStatusIsPassedOnWithoutItsBody) {
  start({"--fault-status", "503", "/packs/north.zip"});
  HttpReply r = pack("north.zip");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body.find("fault"), std::string::npos);
  EXPECT_EQ(pack("missing.zip").status, 404);
}

struct RedirectCase {
  std::string name;
  std::string location;
  long status;
};

class ProxyRedirectTest : public ProxyTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(ProxyRedirectTest, IsFollowedOnlyWithinTheRules) {
  // moved.zip exists only as a redirect on the target, so a 200 with the pack's bytes means that
  // the proxy followed it.
  start({"--fault-redirect", "/packs/moved.zip", GetParam().location});
  HttpReply r = pack("moved.zip");
  EXPECT_EQ(r.status, GetParam().status) << r.body;
  if (r.status == 200) {
    EXPECT_TRUE(r.body == north_);
  }
}

// "north.zip" is resolved against /packs/moved.zip and becomes /packs/north.zip, and "//" takes
// over the scheme but names a new host. The redirect to itself passes the host and pack rules
// every time, so only the cap on redirects ends it, with 502.
INSTANTIATE_TEST_SUITE_P(
    Redirects, ProxyRedirectTest,
    ::testing::Values(
        RedirectCase{"to_a_pack_of_the_same_host", "/packs/north.zip", 200},
        RedirectCase{"relative_to_the_folder", "north.zip", 200},
        RedirectCase{"to_a_host_not_accepted", "http://elsewhere.example/north.zip", 403},
        RedirectCase{"to_a_host_not_accepted_without_scheme", "//elsewhere.example/north.zip", 403},
        RedirectCase{"to_a_file_that_is_no_pack", "/packs/notes.txt", 403},
        RedirectCase{"to_itself_for_ever", "/packs/moved.zip", 502}),
    [](const auto& p) { return p.param.name; });

// A chain of redirects /packs/r1.zip -> ... -> /packs/north.zip: followed within the service's
// cap (five) and the one the client asks for, refused with the marking header past either.
struct RedirectCapCase {
  std::string name;
  int redirects;
  std::string asked;  // the client's `redirects=`, "" for none
  long status;
};

class ProxyRedirectCapTest : public ProxyTest,
                             public ::testing::WithParamInterface<RedirectCapCase> {};

TEST_P(ProxyRedirectCapTest, ChainLongerThanTheCapIsRefusedAsSuch) {
  std::vector<std::string> flags;
  // Builds one flag with two values per step. For 3 redirects these are r1 to r2, r2 to r3 and r3
  // to north.zip.
  for (int i = 1; i <= GetParam().redirects; ++i) {
    bool last = i == GetParam().redirects;
    flags.insert(flags.end(),
                 {"--fault-redirect", "/packs/r" + std::to_string(i) + ".zip",
                  last ? "/packs/north.zip" : "/packs/r" + std::to_string(i + 1) + ".zip"});
  }
  start(flags);
  std::string query = "/0/fetch?url=" + url_encoded(target_.url("/packs/r1.zip"));
  if (!GetParam().asked.empty()) query += "&redirects=" + GetParam().asked;
  HttpReply r = fetch({.url = proxy_.url(query)});
  EXPECT_EQ(r.status, GetParam().status) << r.body;
  // The header must be "1" on a refusal and absent on success, so the client can tell a long chain
  // from other 502 answers.
  EXPECT_EQ(r.header("terravo-too-many-redirects"), r.status == 502 ? "1" : "");
  if (r.status == 200) {
    EXPECT_TRUE(r.body == north_);
  }
}

// The lower of the service's five and the client's number applies: 6 redirects fail even when 9
// are asked for, and 3 fail when the client asks for 2.
INSTANTIATE_TEST_SUITE_P(
    Caps, ProxyRedirectCapTest,
    ::testing::Values(RedirectCapCase{"five_within_the_service_cap", 5, "", 200},
                      RedirectCapCase{"six_past_the_service_cap", 6, "", 502},
                      RedirectCapCase{"client_cannot_ask_for_more", 6, "9", 502},
                      RedirectCapCase{"three_as_the_client_asks", 3, "3", 200},
                      RedirectCapCase{"three_past_the_clients_two", 3, "2", 502}),
    [](const auto& p) { return p.param.name; });

TEST_F(ProxyTest, TransfersAtOnceFromOneClientAreLimited) {
  // 10000 bytes at 5000 a second last about 2 s, so the first transfer still holds the single
  // place when the second asks.
  start({"--slow-bytes-per-second", "5000"}, {"--proxy-per-client", "1"});
  auto first = pack_under_way("north.zip");
  ASSERT_EQ(first->status_line(), "HTTP/1.1 200 OK");
  HttpReply second = pack("north.zip");
  EXPECT_EQ(second.status, 429);
  EXPECT_FALSE(second.header("retry-after").empty());
  // Reading the first body to its end frees the place, which the last request then uses.
  EXPECT_TRUE(first->rest() == north_);
  EXPECT_EQ(pack("north.trvo").status, 200);
}

// Behind a trusted front proxy each client it names has its own allowance; a client that
// names itself, not through the proxy, is counted under its own address.
TEST_F(ProxyTest, ClientsBehindATrustedProxyAreLimitedOneByOne) {
  start({"--slow-bytes-per-second", "5000"},
        {"--proxy-per-client", "1", "--trusted-proxy", "127.0.0.1"});
  auto first = pack_under_way("north.zip", "X-Forwarded-For: 203.0.113.7\r\n");
  ASSERT_EQ(first->status_line(), "HTTP/1.1 200 OK");
  // The two requests differ only in the client named by the header: another client has a place of
  // its own, while the one with a download running has none left.
  EXPECT_EQ(pack("north.trvo", {"X-Forwarded-For: 203.0.113.8"}).status, 200);
  EXPECT_EQ(pack("north.trvo", {"X-Forwarded-For: 203.0.113.7"}).status, 429);
  EXPECT_TRUE(first->rest() == north_);
}

TEST_F(ProxyTest, ForwardedForFromAnUntrustedPeerDoesNotEscapeTheLimit) {
  // No trusted proxy is set, so the header is ignored and both requests count under the loopback
  // address. Naming another client therefore still gives 429.
  start({"--slow-bytes-per-second", "5000"}, {"--proxy-per-client", "1"});
  auto first = pack_under_way("north.zip", "X-Forwarded-For: 203.0.113.7\r\n");
  ASSERT_EQ(first->status_line(), "HTTP/1.1 200 OK");
  EXPECT_EQ(pack("north.trvo", {"X-Forwarded-For: 203.0.113.8"}).status, 429);
  EXPECT_TRUE(first->rest() == north_);
}

TEST_F(ProxyTest, TransfersAtOnceInTotalAreLimited) {
  start({"--slow-bytes-per-second", "5000"}, {"--proxy-at-once", "1"});
  auto first = pack_under_way("north.zip");
  ASSERT_EQ(first->status_line(), "HTTP/1.1 200 OK");
  // A full house is the service's condition and not this client's doing, so the status is 503 and
  // not the 429 of the per-client limits.
  EXPECT_EQ(pack("north.zip").status, 503);
  EXPECT_TRUE(first->rest() == north_);
}

TEST_F(ProxyTest, TransfersAnHourFromOneClientAreLimited) {
  // The requests run one after another, so the limit on transfers at once plays no part; the third
  // is refused by the hourly count alone.
  start({}, {"--proxy-per-client-per-hour", "2"});
  EXPECT_EQ(pack("north.trvo").status, 200);
  EXPECT_EQ(pack("north.zip").status, 200);
  EXPECT_EQ(pack("north.zip").status, 429);
}

TEST_F(ProxyTest, PackOverTheSizeCapIsRefused) {
  // The pack's 10000 bytes are over the cap of 5000, while the ten bytes of the descriptor still
  // pass.
  start({}, {"--max-pack-bytes", "5000"});
  HttpReply r = pack("north.zip");
  EXPECT_EQ(r.status, 502);
  EXPECT_NE(r.body.find("larger"), std::string::npos) << r.body;
  EXPECT_EQ(pack("north.trvo").status, 200);
}

TEST_F(ProxyTest, LinkToThisServicesOwnPackIsAnsweredFromItsFolder) {
  start();
  proxy_.put_pack("own.zip", "own pack");
  // "own pack" has 8 bytes, so bytes=4- leaves "pack". The file was added after the start, so the
  // folder is looked at when the request comes.
  HttpReply r = through_proxy(proxy_.url("/packs/own.zip"), {"Range: bytes=4-"});
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body, "pack");
  EXPECT_EQ(r.header("cross-origin-resource-policy"), "same-origin");
}

TEST_F(ProxyTest, StopDuringATransferEndsItAndExitsCleanly) {
  start({"--slow-bytes-per-second", "5000"});
  auto download = pack_under_way("north.zip");
  ASSERT_EQ(download->status_line(), "HTTP/1.1 200 OK");
  EXPECT_EQ(proxy_.stop(3s), 0);
  // The stop comes early in a transfer of about 2 s, so the connection ends before the announced
  // length is reached and rest() returns what had arrived.
  EXPECT_LT(download->rest().size(), north_.size());
  std::vector<std::string> log = proxy_.request_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].ends_with(" cut")) << log[0];
}

struct OffCase {
  std::string name;
  std::string config;
  std::vector<std::string> args;
};

class ProxyOffTest : public ProxyTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(ProxyOffTest, AnswersNotFound) {
  // The services are started one by one here because start() would write its own config over the
  // case's.
  ASSERT_TRUE(target_.start()) << target_.error();
  proxy_.write_config(GetParam().config);
  ASSERT_TRUE(proxy_.start(GetParam().args)) << proxy_.error();
  EXPECT_EQ(pack("north.zip").status, 404);
  EXPECT_TRUE(target_.request_log().empty());
}

// The last case sets the config to a mode that proxies and the option to off, so a 404 there shows
// that the option wins.
INSTANTIATE_TEST_SUITE_P(
    Switch, ProxyOffTest,
    ::testing::Values(OffCase{"by_config", R"({"allow_hosts": ["127.0.0.1"], "proxy": "off"})", {}},
                      OffCase{"by_option", R"({"allow_hosts": ["127.0.0.1"]})", {"--proxy", "off"}},
                      OffCase{"option_over_config",
                              R"({"allow_hosts": ["127.0.0.1"], "proxy": "allow_hosts"})",
                              {"--proxy", "off"}}),
    [](const auto& p) { return p.param.name; });

}  // namespace
