/*
 * Tests the curl-based HTTP client against local servers, and two pure helpers, form encoding and
 * the default route check, against tables of values. A client test typically starts the service
 * with flags that slow, cut, redirect or fail its answers, puts a file into its pack folder and
 * starts a request. The client's own thread moves the bytes, while reports reach the test's
 * callback when the test polls. The test then compares the reports with the files on disk and with
 * the service's request log, which shows how many attempts were made and how each was answered.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "../http.h"
#include "curl_http.h"
#include "file_bytes.h"
#include "loopback_port.h"
#include "service_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A loopback listener whose accept queue is full and that never accepts: the kernel drops every
// further connection attempt, so a client's connect waits until it gives up.
class FullListener {
 public:
  // The address leaves the port at 0, so the kernel picks a free one and getsockname reads it
  // back. If a step fails, nothing is queued and queue_full() answers false, which the test checks
  // before it relies on the listener.
  FullListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Even with a backlog of 0, Linux queues one finished connection, because it takes the queue
    // for full only once its length exceeds the bound. That is why the loop below has to make
    // connections at all.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 0) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Connections that complete wait in the queue until it is full.
    for (int i = 0; i < 8 && !queue_full(); ++i) {
      // On a non-blocking socket connect returns with the handshake still under way, and the poll
      // below waits for its end. Without that wait the loop could ask queue_full() before the new
      // connection is counted.
      int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(c);
      connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{c, POLLOUT, 0};
      // A connection that is not through after 5 s is taken as a sign that the kernel lets no more
      // in, so the loop stops trying.
      if (::poll(&p, 1, 5000) != 1) break;
    }
  }
  ~FullListener() {
    for (int c : fillers_) close(c);
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptors a second time, and by then their numbers may belong to
  // other files.
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  int port() const { return port_; }
  // For a listening socket the kernel reports the queue's length and its bound.
  bool queue_full() const {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
    // TCP_INFO reuses two fields for a listening socket: tcpi_unacked is the number of connections
    // waiting for accept, tcpi_sacked the backlog. With a backlog of 0, one waiting connection
    // gives 1 > 0, which is full, and an empty queue gives 0 > 0, which is not.
    return info.tcpi_unacked > info.tcpi_sacked;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// `openssl s_server -www` on a loopback port with a self-signed certificate for 127.0.0.1, made
// in `dir`: a TLS server that no store trusts.
class SelfSignedServer {
 public:
  // Makes the certificate, starts the server as a child process and returns once it listens or has
  // failed to. A failure leaves port_ at 0, so ok() must be checked before url() is used. The key
  // and certificate stay in `dir` for its owner to remove.
  explicit SelfSignedServer(const fs::path& dir) : cert_((dir / "cert.pem").string()) {
    std::string key = (dir / "key.pem").string();
    // The address also goes into subjectAltName, because clients compare a host given as an IP
    // address with that field; the curl call that trusts this certificate depends on it. With
    // -nodes the key has no passphrase, so the server can start without asking for one.
    std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
        "-nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
        "-keyout '" +
        key + "' -out '" + cert_ + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
      error_ = "openssl could not make a certificate (scripts/setup installs openssl)";
      return;
    }
    // The server chooses its own port, so the parent has to learn it from what the child prints;
    // this pipe carries that output.
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Its own complaints about the refused handshakes are of no interest.
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      // From here on the child's standard output is the pipe. The two original descriptors can
      // then be closed, as the duplicate keeps the write end open across execlp.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      // Port 0 makes the system pick a free port, so that tests running side by side do not
      // collide. With -www the server answers a GET with a status page of its own, so no file has
      // to be provided.
      execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert_.c_str(),
             "-key", key.c_str(), "-www", static_cast<char*>(nullptr));
      // Reached only when execlp fails. _exit leaves out the exit handlers and buffered output
      // that the child inherited from the test program; an ordinary exit would run and print them
      // a second time.
      _exit(127);
    }
    // As long as the parent held a write end too, read would not report the end of the output when
    // the child dies early, and the loop below would wait for its timeout instead.
    close(out[1]);
    // "ACCEPT 127.0.0.1:PORT" once it listens.
    std::string text;
    char buf[256];
    pollfd p{out[0], POLLIN, 0};
    // Goes on until a newline follows "ACCEPT ", so that a port number split over two reads is not
    // taken half. While "ACCEPT " is missing, the inner find gives npos, and a search from npos
    // finds nothing, so the loop continues. Each wait lasts at most 10 s.
    while (text.find('\n', text.find("ACCEPT ")) == std::string::npos &&
           ::poll(&p, 1, 10000) == 1) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::size_t at = text.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 17);
    if (port_ <= 0) error_ = "openssl s_server did not start: " + text;
  }
  ~SelfSignedServer() {
    // The guard matters: kill with -1, the value before any fork, would signal every process this
    // user may signal, and 0 would signal the test's own process group.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Collects the child's exit status so that no zombie process remains, and makes sure the
    // server is gone before the test goes on.
    waitpid(pid_, nullptr, 0);
  }
  SelfSignedServer(const SelfSignedServer&) = delete;
  SelfSignedServer& operator=(const SelfSignedServer&) = delete;

  bool ok() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  const std::string& certificate() const { return cert_; }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::string cert_;
  std::string error_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Gives -1 for a file that cannot be measured, such as a ".part" not yet created. Waits can
// therefore compare with a full size or with > 0 from the start, without a separate check that the
// file exists.
std::int64_t size_of(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<std::int64_t>(n);
}

// Waits, without polling any client, until `done` holds or `limit` has passed.
template <class Pred>
bool wait_without_polling(Pred done, std::chrono::seconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  // Asks once more after the loop, so that a condition met just as the time ran out still counts
  // as met.
  return done();
}

// Runs one service with the given fault flags and a client with short limits, and collects the
// reports of the requests started through `run`.
class CurlHttp : public ::testing::Test {
 protected:
  void serve(const std::vector<std::string>& flags = {}) {
    ASSERT_TRUE(service_.start(flags)) << service_.error();
  }

  // Replaces the current client, so a test that needs other limits calls this before it starts a
  // request. Limits that are not named keep their defaults.
  void make_client(http::Limits limits = {}) {
    http::ClientOptions o;
    o.user_agent = "Terravo/9.8.7";
    o.limits = limits;
    // The client asks through this callback, which reads free_space_ at the time of the call. A
    // test can thus pretend that the disk is nearly full after the client was made; a negative
    // value means the real free space of the folder.
    o.free_space = [this](const std::string& folder) {
      return free_space_ >= 0 ? free_space_
                              : static_cast<std::int64_t>(fs::space(folder).available);
    };
    client_ = http::make_curl_client(o);
  }

  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal. Each test gets a folder of its own.
    char tmpl[] = "/tmp/terravo-http-XXXXXX";
    dir_ = mkdtemp(tmpl);
    make_client();
  }
  void TearDown() override {
    // The client goes first: its end stops its thread, so no download is still writing into the
    // folder while it is removed.
    client_.reset();
    fs::remove_all(dir_);
  }

  std::string url(const std::string& path) const { return service_.url(path); }
  fs::path pack_file(const std::string& name) const {
    return fs::path(service_.packs_dir()) / name;
  }

  // Starts a request and polls until its final report, for at most `limit`.
  std::vector<http::Completion> run(const http::Request& r, std::chrono::seconds limit = 10s) {
    std::vector<http::Completion> reports;
    bool finished = false;
    // A download may report several times as in_progress; any other state is final and ends the
    // wait. If the limit passes first, the caller gets only the reports so far, and its checks on
    // their number or last state show that.
    client_->start(r, [&](const http::Completion& c) {
      reports.push_back(c);
      finished = c.state != http::State::in_progress;
    });
    poll_until([&] { return finished; }, limit);
    return reports;
  }

  // Calls poll() about once a millisecond, as the app's frame loop would do at its own pace, and
  // callbacks run while it does. It returns without a word when the limit passes, so tests check
  // afterwards whether the condition was met.
  template <class Pred>
  void poll_until(Pred done, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      client_->poll();
      std::this_thread::sleep_for(1ms);
    }
  }

  // Equal neighbours are allowed. When a download starts over, its figure may stand still until
  // the new attempt has passed the old one, but it may not drop.
  static void expect_progress_never_goes_back(const std::vector<http::Completion>& reports) {
    for (std::size_t i = 1; i < reports.size(); ++i)
      EXPECT_GE(reports[i].bytes, reports[i - 1].bytes) << "report " << i;
  }

  // Log lines are written once an answer has gone out: waits for `expected` lines in all.
  std::size_t log_lines_with(const std::string& text, std::size_t expected = 0) const {
    std::size_t n = 0;
    // Each line adds 1 if it contains the text and 0 if not. `expected` counts the lines of the
    // whole log, not the matching ones: a chain of five redirects waits for 6 lines to find the
    // single one for the end file.
    for (auto& line : service_.wait_for_log(expected)) n += line.find(text) != std::string::npos;
    return n;
  }

  ServiceFixture service_;
  std::unique_ptr<http::Client> client_;
  fs::path dir_;
  // Negative for the disk's real figure; otherwise the number of bytes the client is told are
  // free.
  std::int64_t free_space_ = -1;
};

TEST_F(CurlHttp, GetReturnsText) {
  serve();
  write_bytes(pack_file("hello.txt"), "hello, world\n");
  // A text request reports once, with the whole body. The 13 bytes are the 12 characters of
  // "hello, world" and the newline.
  auto get = run({.url = url("/packs/hello.txt")});
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].state, http::State::done);
  EXPECT_EQ(get[0].status, 200);
  EXPECT_EQ(get[0].body, "hello, world\n");
  EXPECT_EQ(get[0].bytes, 13);
}

// The validation service answers "1" only for a link to a pack it has, so the answer shows that
// the link arrived whole, "%" included.
TEST_F(CurlHttp, PostSendsTheLinkWhole) {
  serve();
  write_bytes(pack_file("50%off & more+.zip"), "pack");
  // The link already holds escapes, and form_encode escapes them again: "%25" travels as "%2525".
  // The service's form decoding removes one layer and gets the link back. Sent unescaped, the "&"
  // or "%" of a link would be read as part of the form's own syntax.
  std::string link = url("/packs/50%25off%20%26%20more%2B.zip");
  auto valid =
      run({.url = url("/0/assets/validateURL.php"), .post_form = "z=" + http::form_encode(link)});
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_EQ(valid[0].state, http::State::done);
  EXPECT_EQ(valid[0].status, 200);
  EXPECT_EQ(valid[0].body, "1");

  // The counterpart: a link to a pack that is not there must not get "1", otherwise the first
  // answer would prove nothing.
  auto missing = run({.url = url("/0/assets/validateURL.php"),
                      .post_form = "z=" + http::form_encode(url("/packs/other.zip"))});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].state, http::State::done);
  EXPECT_NE(missing[0].body, "1");
}

TEST_F(CurlHttp, ManyRequestsAtOnce) {
  serve();
  constexpr int n = 12;
  for (int i = 0; i < n; ++i)
    write_bytes(pack_file(std::to_string(i) + ".txt"), std::to_string(i * i));
  std::map<http::RequestId, http::Completion> done;
  std::map<http::RequestId, int> which;
  for (int i = 0; i < n; ++i) {
    // Callbacks find their entry by the id in the report, and `which` maps that id back to the
    // file. No poll has happened yet when the ids are stored, so no report can come before its
    // entry.
    auto id = client_->start({.url = url("/packs/" + std::to_string(i) + ".txt")},
                             [&](const http::Completion& c) { done[c.id] = c; });
    which[id] = i;
  }
  // A request counts as active until its final report is delivered, so all 12 are counted here
  // even if some answers have already arrived.
  EXPECT_EQ(client_->active(), static_cast<std::size_t>(n));
  poll_until([&] { return done.size() == n; }, 10s);
  ASSERT_EQ(done.size(), static_cast<std::size_t>(n));
  for (auto& [id, c] : done) EXPECT_EQ(c.body, std::to_string(which[id] * which[id]));
  EXPECT_EQ(client_->active(), 0u);
}

TEST_F(CurlHttp, DownloadReportsProgressAndRenamesWhenComplete) {
  // At 2,000,000 bytes a second the file takes about half a second, which leaves time for several
  // progress reports before the last one.
  serve({"--slow-bytes-per-second", "2000000"});
  std::string data = noise(1'000'000, 1);
  write_bytes(pack_file("pack.zip"), data);
  fs::path target = dir_ / "data.zip";
  auto reports = run({.url = url("/packs/pack.zip"), .save_to = target.string()});
  ASSERT_GE(reports.size(), 3u);
  // Leaves out the last report. Every earlier one has to be in progress, know the full size and
  // stay below it, so that completion is announced by the final report alone.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].state, http::State::in_progress);
    EXPECT_EQ(reports[i].total, 1'000'000);
    EXPECT_LT(reports[i].bytes, 1'000'000);
  }
  expect_progress_never_goes_back(reports);
  const auto& last = reports.back();
  EXPECT_EQ(last.state, http::State::done);
  EXPECT_EQ(last.saved_path, target.string());
  EXPECT_EQ(last.bytes, 1'000'000);
  // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch does not print a
  // megabyte of noise.
  EXPECT_TRUE(read_bytes(target) == data);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

// A download that breaks off goes on where it stopped, or starts over where the server cannot
// continue it; either way the file ends whole and the progress never goes back.
struct BrokenDownload {
  const char* name;
  std::vector<std::string> flags;
  const char* second_answer;  // what the request log shows for the attempt after the break
  // GoogleTest finds this by its name and prints the case's name in messages; without it, it would
  // fall back to a dump of the struct's bytes.
  friend void PrintTo(const BrokenDownload& b, std::ostream* os) { *os << b.name; }
};

// WithParamInterface adds GetParam() to a fixture that is already a Test. TestWithParam would
// bring in a second Test base class.
class CurlHttpBroken : public CurlHttp, public ::testing::WithParamInterface<BrokenDownload> {};

TEST_P(CurlHttpBroken, EndsWithTheWholeFile) {
  serve(GetParam().flags);
  std::string data = noise(600'000, 2);
  write_bytes(pack_file("pack.zip"), data);
  fs::path target = dir_ / "data.zip";
  auto reports = run({.url = url("/packs/pack.zip"), .save_to = target.string()});
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().state, http::State::done) << reports.back().error;
  EXPECT_TRUE(read_bytes(target) == data);
  expect_progress_never_goes_back(reports);
  auto log = service_.wait_for_log(2);
  // Exactly two attempts: the first is cut, the second runs to its end. The second line's status
  // and byte count tell whether the client continued or had to fetch everything again.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("GET /packs/pack.zip 200"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" cut"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(GetParam().second_answer), std::string::npos) << log[1];
  EXPECT_EQ(log[1].find(" cut"), std::string::npos) << log[1];
}

// With ranges, the second request gets only what is missing: 600,000 - 250,000 = 350,000 bytes,
// answered with 206. Where ranges are ignored, the answer is 200 with all 600,000 bytes, and
// appending those to the first part would spoil the file. The lambda turns each case's name into
// the test's name.
INSTANTIATE_TEST_SUITE_P(Resume, CurlHttpBroken,
                         ::testing::Values(BrokenDownload{"RangeContinues",
                                                          {"--fault-after-bytes", "250000"},
                                                          "GET /packs/pack.zip 206 350000 "},
                                           BrokenDownload{
                                               "RangesIgnored",
                                               {"--fault-after-bytes", "250000", "--ignore-ranges"},
                                               "GET /packs/pack.zip 200 600000 "}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CurlHttp, ChangedFileStartsOver) {
  // The cut comes after 200,000 bytes, about 0.2 s at this speed, so the first report can swap the
  // file while the first attempt is still running.
  serve({"--fault-after-bytes", "200000", "--slow-bytes-per-second", "1000000"});
  write_bytes(pack_file("pack.zip"), noise(500'000, 3));
  std::string changed = noise(400'000, 4);
  fs::path target = dir_ / "data.zip";
  std::vector<http::Completion> reports;
  bool finished = false, replaced = false;
  client_->start({.url = url("/packs/pack.zip"), .save_to = target.string()},
                 [&](const http::Completion& c) {
                   reports.push_back(c);
                   finished = c.state != http::State::in_progress;
                   if (!replaced) {
                     // A new file in the old one's place, as a pack maker's upload would be.
                     write_bytes(pack_file("new.zip"), changed);
                     // The rename puts the finished file in place in one step, so the resumed
                     // request cannot meet a half-written one.
                     fs::rename(pack_file("new.zip"), pack_file("pack.zip"));
                     replaced = true;
                   }
                 });
  poll_until([&] { return finished; }, 10s);
  ASSERT_TRUE(finished);
  EXPECT_EQ(reports.back().state, http::State::done) << reports.back().error;
  // Old bytes followed by the rest of the new file would match neither version, so this shows that
  // the start from the old file was thrown away. The total follows the new file, 400,000 instead
  // of 500,000.
  EXPECT_TRUE(read_bytes(target) == changed);
  EXPECT_EQ(reports.back().total, 400'000);
  expect_progress_never_goes_back(reports);
}

TEST_F(CurlHttp, DownloadGivesUpAfterThreeResumes) {
  // Ten faults are more than the client has attempts, so none gets through: one try and three
  // resumes bring at most 4,000 of the 100,000 bytes, and the log holds 4 lines.
  serve({"--fault-after-bytes", "1000", "--fault-times", "10"});
  write_bytes(pack_file("pack.zip"), noise(100'000, 5));
  fs::path target = dir_ / "data.zip";
  write_bytes(target, "the pack installed before");
  auto reports = run({.url = url("/packs/pack.zip"), .save_to = target.string()});
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().state, http::State::failed);
  EXPECT_EQ(reports.back().error, "The connection to the server broke off");
  EXPECT_EQ(log_lines_with("GET /packs/pack.zip", 4), 4u);
  // The new file takes the target's name only when it is complete, so a failed update leaves the
  // installed pack as it was.
  EXPECT_EQ(read_bytes(target), "the pack installed before");
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

TEST_F(CurlHttp, ServerErrorIsAnAnswerForTextAndAFailureForAFile) {
  serve({"--fault-status", "500", "/packs/pack.zip"});
  auto text = run({.url = url("/packs/pack.zip")});
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].state, http::State::done);
  EXPECT_EQ(text[0].status, 500);

  fs::path target = dir_ / "data.zip";
  // The same answer that is passed on as text counts as a failure here, since an error page must
  // not be saved under the pack's name.
  auto file = run({.url = url("/packs/pack.zip"), .save_to = target.string()});
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].state, http::State::failed);
  EXPECT_EQ(file[0].status, 500);
  EXPECT_EQ(file[0].error, "The server answered HTTP 500");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

// A server that trickles its answer below the client's floor (1 KiB a second by default) for
// the stall window has broken the connection: a text answer fails, a download is resumed as after
// a cut and fails once its resumes are spent, leaving nothing half-written behind.
TEST_F(CurlHttp, TricklingTextAnswerFailsAsABrokenConnection) {
  // At 200 bytes a second the 100,000 bytes would take over 8 minutes, so an end within 5 s can
  // only come from the low speed check, whose window is set to 1 s below.
  serve({"--slow-bytes-per-second", "200"});
  write_bytes(pack_file("slow.json"), std::string(100'000, 'x'));
  make_client({.low_speed_time_s = 1});
  auto start = std::chrono::steady_clock::now();
  auto reports = run({.url = url("/packs/slow.json")});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::failed);
  EXPECT_EQ(reports[0].error, "The connection to the server broke off");
  EXPECT_LT(took, 5s);
}

TEST_F(CurlHttp, TricklingDownloadIsResumedThenFailsAndLeavesNoPart) {
  serve({"--slow-bytes-per-second", "200"});
  write_bytes(pack_file("pack.zip"), noise(100'000, 6));
  fs::path target = dir_ / "data.zip";
  write_bytes(target, "the pack installed before");
  make_client({.low_speed_time_s = 1});
  auto start = std::chrono::steady_clock::now();
  // The limit is longer than the 12 s checked below, so a client that gives up too late fails on
  // the time it took and not on a missing final report.
  auto reports = run({.url = url("/packs/pack.zip"), .save_to = target.string()}, 20s);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().state, http::State::failed);
  EXPECT_EQ(reports.back().error, "The connection to the server broke off");
  // The first attempt and three resumes, each about one stall window long.
  EXPECT_LT(took, 12s);
  EXPECT_EQ(log_lines_with("GET /packs/pack.zip", 4), 4u);
  EXPECT_EQ(read_bytes(target), "the pack installed before");
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

TEST_F(CurlHttp, LinksOtherThanHttpAreRefused) {
  // The file exists and can be read, so a client that did open file links would return "secret"
  // and be noticed. No service is needed, because both links are refused for their scheme.
  write_bytes(dir_ / "secret.txt", "secret");
  for (std::string link :
       {"file://" + (dir_ / "secret.txt").string(), std::string("ftp://127.0.0.1/x")}) {
    auto reports = run({.url = link});
    ASSERT_EQ(reports.size(), 1u) << link;
    EXPECT_EQ(reports[0].state, http::State::failed) << link;
    EXPECT_EQ(reports[0].error, "Only http and https links can be opened") << link;
    EXPECT_TRUE(reports[0].body.empty()) << link;
  }
}

// Share links of file-sharing services answer with a redirect to the file itself.
TEST_F(CurlHttp, RedirectToAnotherFileOfTheServiceIsFollowed) {
  serve({"--fault-redirect", "/packs/shared.zip", "/packs/pack.zip"});
  std::string data = noise(300'000, 9);
  write_bytes(pack_file("pack.zip"), data);
  fs::path target = dir_ / "data.zip";
  auto reports = run({.url = url("/packs/shared.zip?v=12"), .save_to = target.string()});
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().state, http::State::done) << reports.back().error;
  EXPECT_EQ(reports.back().status, 200);
  EXPECT_TRUE(read_bytes(target) == data);
  auto log = service_.wait_for_log(2);
  ASSERT_EQ(log.size(), 2u);
  // The query reaches the service with the first request, while the second asks for just the path
  // named in the redirect. The final report carries that second answer's status, 200, not the 302.
  EXPECT_NE(log[0].find("GET /packs/shared.zip?v=12 302 "), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("GET /packs/pack.zip 200 300000 "), std::string::npos) << log[1];
}

TEST_F(CurlHttp, RedirectToAFileLinkIsRefused) {
  write_bytes(dir_ / "secret.txt", "secret");
  // The check of the scheme must hold for redirect targets as well; otherwise a server could make
  // the client read local files.
  serve({"--fault-redirect", "/packs/pack.json", "file://" + (dir_ / "secret.txt").string()});
  auto reports = run({.url = url("/packs/pack.json")});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::failed);
  EXPECT_EQ(reports[0].error, "Only http and https links can be opened");
  EXPECT_TRUE(reports[0].body.empty());
}

// A chain of redirects /r/1 -> /r/2 -> ... -> /packs/end.txt with `redirects` links in it.
struct RedirectChain {
  const char* name;
  int redirects;
  bool followed;
  friend void PrintTo(const RedirectChain& c, std::ostream* os) { *os << c.name; }
};

class CurlHttpRedirects : public CurlHttp, public ::testing::WithParamInterface<RedirectChain> {};

TEST_P(CurlHttpRedirects, AreFollowedUpToFive) {
  std::vector<std::string> flags;
  // For two redirects this gives /r/1 -> /r/2 and /r/2 -> /packs/end.txt: each step points to the
  // next, the last one to the file.
  for (int i = 1; i <= GetParam().redirects; ++i) {
    bool last = i == GetParam().redirects;
    flags.insert(flags.end(), {"--fault-redirect", "/r/" + std::to_string(i),
                               last ? "/packs/end.txt" : "/r/" + std::to_string(i + 1)});
  }
  serve(flags);
  write_bytes(pack_file("end.txt"), "the end");
  auto reports = run({.url = url("/r/1")});
  ASSERT_EQ(reports.size(), 1u);
  if (GetParam().followed) {
    EXPECT_EQ(reports[0].state, http::State::done) << reports[0].error;
    EXPECT_EQ(reports[0].body, "the end");
    // One log line for each redirect and one for the file: five redirects give 6 lines.
    EXPECT_EQ(log_lines_with("GET /packs/end.txt 200", GetParam().redirects + 1), 1u);
  } else {
    EXPECT_EQ(reports[0].state, http::State::failed);
    EXPECT_EQ(reports[0].error, "The server redirected too many times");
    EXPECT_TRUE(reports[0].body.empty());
    // The first request and five redirects followed; the sixth is refused.
    EXPECT_EQ(log_lines_with(" 302 ", 6), 6u);
    // Needs no wait of its own, because the line above has already waited for all six answers.
    EXPECT_EQ(log_lines_with("/packs/end.txt"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, CurlHttpRedirects,
                         ::testing::Values(RedirectChain{"FiveAreFollowed", 5, true},
                                           RedirectChain{"SixAreRefused", 6, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CurlHttp, HugeTextAnswerIsRefused) {
  serve();
  // 20,000,002 bytes of valid JSON, so the size is the only reason to refuse it. The part that was
  // received must not be handed over as a body.
  write_bytes(pack_file("huge.json"), "[" + std::string(20'000'000, ' ') + "]");
  auto reports = run({.url = url("/packs/huge.json")});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::failed);
  EXPECT_EQ(reports[0].error, "The server's answer is too large");
  EXPECT_TRUE(reports[0].body.empty());
}

TEST_F(CurlHttp, UnreachableServer) {
  // Connecting to a loopback port where nobody listens is refused at once, so this error comes
  // without a wait, unlike the timeout in ConnectTimesOut.
  auto reports = run({.url = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/x"});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::failed);
  EXPECT_EQ(reports[0].error, "Could not reach the server");
}

TEST_F(CurlHttp, NoNetworkFailsEveryRequestAtOnce) {
  // The download needs about 5 s, so it is still running when the network is switched off after
  // its first report.
  serve({"--slow-bytes-per-second", "100000"});
  write_bytes(pack_file("pack.zip"), noise(500'000, 6));
  fs::path target = dir_ / "data.zip";
  std::vector<http::Completion> download;
  client_->start({.url = url("/packs/pack.zip"), .save_to = target.string()},
                 [&](const http::Completion& c) { download.push_back(c); });
  poll_until([&] { return !download.empty(); }, 10s);
  ASSERT_FALSE(download.empty());

  client_->set_network_enabled(false);
  EXPECT_FALSE(client_->network_available());
  std::size_t requests_before = service_.request_log().size();
  // One second is enough, because this failure must come without any attempt to connect. The same
  // polling also gives the running download the chance to report its own failure, which is checked
  // below.
  auto text = run({.url = url("/packs/pack.zip")}, 1s);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].state, http::State::failed);
  EXPECT_EQ(text[0].error, "No internet connection");
  EXPECT_EQ(service_.request_log().size(), requests_before);

  ASSERT_EQ(download.back().state, http::State::failed);
  EXPECT_EQ(download.back().error, "No internet connection");
  EXPECT_FALSE(fs::exists(target.string() + ".part"));

  // The same client must work again once the network is back, without being made anew.
  client_->set_network_enabled(true);
  write_bytes(pack_file("small.txt"), "back");
  EXPECT_EQ(run({.url = url("/packs/small.txt")}).back().body, "back");
}

TEST_F(CurlHttp, TooLittleSpaceFailsBeforeAnythingIsWritten) {
  serve();
  write_bytes(pack_file("pack.zip"), noise(1'500'000, 7));
  fs::path target = dir_ / "data.zip";
  write_bytes(target, "the pack installed before");
  // The client was made in SetUp, but its free space callback reads this value on each call, so
  // the change takes effect.
  free_space_ = 1000;

  // The size the caller announces is checked before any request goes out.
  auto announced = run(
      {.url = url("/packs/pack.zip"), .save_to = target.string(), .expected_size = 850'000'000});
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].state, http::State::failed);
  EXPECT_EQ(announced[0].error, "Not enough free space: the pack needs 850 MB");
  EXPECT_EQ(log_lines_with("/packs/pack.zip"), 0u);

  // The size the server announces is checked before the body is written.
  auto served = run({.url = url("/packs/pack.zip"), .save_to = target.string()});
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].state, http::State::failed);
  // Sizes are shown in decimal megabytes and not rounded down: 1,500,000 bytes are 1.5 MB and
  // appear as 2 MB.
  EXPECT_EQ(served[0].error, "Not enough free space: the pack needs 2 MB");

  EXPECT_EQ(read_bytes(target), "the pack installed before");
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

TEST_F(CurlHttp, CancelledRequestIsNeverReportedAndLeavesNoPart) {
  serve({"--slow-bytes-per-second", "100000"});
  write_bytes(pack_file("pack.zip"), noise(500'000, 8));
  fs::path target = dir_ / "data.zip";
  int reports = 0;
  auto id = client_->start({.url = url("/packs/pack.zip"), .save_to = target.string()},
                           [&](const http::Completion&) { ++reports; });
  poll_until([&] { return fs::exists(target.string() + ".part"); }, 10s);
  ASSERT_TRUE(fs::exists(target.string() + ".part"));
  // Progress may have been reported before the cancel, so the test compares with this count and
  // not with 0.
  int before = reports;
  client_->cancel(id);
  EXPECT_EQ(client_->active(), 0u);
  // The condition never holds, so this polls for the full second and gives a late report every
  // chance to appear.
  poll_until([] { return false; }, 1s);
  EXPECT_EQ(reports, before);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_FALSE(fs::exists(target));
}

// The client's thread moves the bytes; the frame thread only takes the reports. A download runs
// to its end while nothing polls, and its report waits for the next poll: the file then takes
// the place of what was there. A download that ended unreported and is then cancelled is never
// reported and leaves the old file in place.
TEST_F(CurlHttp, DownloadsRunWhileNothingPolls) {
  serve({"--slow-bytes-per-second", "4000000"});
  std::string data = noise(1'000'000, 10);
  write_bytes(pack_file("pack.zip"), data);
  fs::path kept = dir_ / "kept.zip", dropped = dir_ / "dropped.zip";
  write_bytes(kept, "the pack installed before");
  write_bytes(dropped, "the pack installed before");
  std::vector<http::Completion> reports;
  int dropped_reports = 0;
  client_->start({.url = url("/packs/pack.zip"), .save_to = kept.string()},
                 [&](const http::Completion& c) { reports.push_back(c); });
  auto drop = client_->start({.url = url("/packs/pack.zip"), .save_to = dropped.string()},
                             [&](const http::Completion&) { ++dropped_reports; });

  std::string kept_part = kept.string() + ".part", dropped_part = dropped.string() + ".part";
  // Both partial files reach their full size with no poll in between, which shows that the
  // transfer does not depend on the frame thread. At 4,000,000 bytes a second this takes about a
  // quarter of a second.
  ASSERT_TRUE(wait_without_polling([&] {
    return size_of(kept_part) == 1'000'000 && size_of(dropped_part) == 1'000'000;
  })) << "on disk: "
      << size_of(kept_part) << " and " << size_of(dropped_part) << " bytes";
  EXPECT_EQ(log_lines_with("GET /packs/pack.zip 200 1000000 ", 2), 2u);
  EXPECT_TRUE(reports.empty());
  // All the bytes are there, yet the old file is still in place: the rename belongs to the
  // delivery of the final report, not to the end of the transfer. That is what lets the cancel
  // below still keep the other old file.
  EXPECT_EQ(read_bytes(kept), "the pack installed before");

  client_->cancel(drop);
  EXPECT_FALSE(fs::exists(dropped_part));
  poll_until([&] { return !reports.empty() && reports.back().state != http::State::in_progress; },
             10s);
  ASSERT_FALSE(reports.empty());
  // The progress of a download is its latest figure, however long nothing polled.
  EXPECT_LE(reports.size(), 2u);
  EXPECT_EQ(reports.back().state, http::State::done) << reports.back().error;
  EXPECT_EQ(reports.back().bytes, 1'000'000);
  EXPECT_TRUE(read_bytes(kept) == data);
  EXPECT_FALSE(fs::exists(kept_part));
  EXPECT_EQ(dropped_reports, 0);
  EXPECT_EQ(read_bytes(dropped), "the pack installed before");
  EXPECT_EQ(client_->active(), 0u);
}

// The client's end stops its thread: the download stops, is never reported and leaves nothing on
// disk.
TEST_F(CurlHttp, EndingTheClientStopsItsDownloads) {
  serve({"--slow-bytes-per-second", "100000"});
  write_bytes(pack_file("pack.zip"), noise(500'000, 11));
  fs::path target = dir_ / "data.zip";
  int reports = 0;
  client_->start({.url = url("/packs/pack.zip"), .save_to = target.string()},
                 [&](const http::Completion&) { ++reports; });
  // Waits for the first bytes on disk, so that the client ends in the middle of a transfer of
  // about 5 s and there is a partial file to clean up.
  ASSERT_TRUE(wait_without_polling([&] { return size_of(target.string() + ".part") > 0; }));
  client_.reset();
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_FALSE(fs::exists(target));
  // The download's connection was closed before its answer was whole.
  auto log = service_.wait_for_log(1, 10s);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("GET /packs/pack.zip 200 ") != std::string::npos &&
           line.find(" cut") != std::string::npos;
  })) << testing::PrintToString(log);
}

// A server whose certificate no authority in the system's store signed is refused before any
// of its answer is taken; the same server is reachable for a client that trusts it.
TEST_F(CurlHttp, UntrustedCertificateIsRefused) {
  SelfSignedServer server(dir_);
  ASSERT_TRUE(server.ok()) << server.error();
  std::string trusted =
      "curl -s -f -o /dev/null --cacert '" + server.certificate() + "' '" + server.url("/") + "'";
  // Shows first that the server answers and that its certificate is fine for a client told to
  // trust it. The refusals below can then only be about trust, not about a dead server or a wrong
  // name.
  ASSERT_EQ(std::system(trusted.c_str()), 0) << "the test server does not answer";

  auto text = run({.url = server.url("/")});
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].state, http::State::failed);
  EXPECT_EQ(text[0].error, "The server's certificate could not be verified");
  EXPECT_TRUE(text[0].body.empty());

  fs::path target = dir_ / "data.zip";
  // The path need not exist on the server: the handshake fails before a request is sent, hence
  // also the 0 bytes.
  auto file = run({.url = server.url("/pack.zip"), .save_to = target.string()});
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].state, http::State::failed);
  EXPECT_EQ(file[0].error, "The server's certificate could not be verified");
  EXPECT_EQ(file[0].bytes, 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

// A server that never takes the connection: the request fails when the connect timeout of the
// client's limits has passed, well before the app's 15 s.
TEST_F(CurlHttp, ConnectTimesOut) {
  EXPECT_EQ(http::Limits{}.connect_timeout_s, 15);
  FullListener listener;
  ASSERT_TRUE(listener.queue_full()) << "the listener's queue did not fill";
  make_client({.connect_timeout_s = 1});
  auto start = std::chrono::steady_clock::now();
  // The polling limit is above the default of 15 s, so a client that ignored its 1 s setting would
  // still report and then fail the 8 s check, which tells the two cases apart.
  auto reports =
      run({.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/packs/x.trvo"}, 30s);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::failed);
  EXPECT_EQ(reports[0].error, "The server did not answer in time");
  EXPECT_LT(took, 8s);
}

struct Encoded {
  const char* name;
  const char* value;
  const char* form;
  friend void PrintTo(const Encoded& e, std::ostream* os) { *os << e.name; }
};

class FormEncode : public ::testing::TestWithParam<Encoded> {};

TEST_P(FormEncode, KeepsTheValueWhole) {
  EXPECT_EQ(http::form_encode(GetParam().value), GetParam().form);
}

// Letters, digits and "-_.~" stay as they are; other bytes become "%" and two hex digits. In
// "1+1=%2" the "+" gives %2B, the "=" %3D and the "%" %25, hence "1%2B1%3D%252". A space becomes
// %20, not "+", and the two UTF-8 bytes of "ö" are escaped one by one.
INSTANTIATE_TEST_SUITE_P(
    Values, FormEncode,
    ::testing::Values(Encoded{"Plain", "abcXYZ019-_.~", "abcXYZ019-_.~"}, Encoded{"Empty", "", ""},
                      Encoded{"SpaceAndAmpersand", "a b&c", "a%20b%26c"},
                      Encoded{"PlusAndPercent", "1+1=%2", "1%2B1%3D%252"},
                      Encoded{"Link", "https://h.example/p?a=1&b=2#x",
                              "https%3A%2F%2Fh.example%2Fp%3Fa%3D1%26b%3D2%23x"},
                      Encoded{"Utf8", "K\xC3\xB6ln", "K%C3%B6ln"}),
    [](const auto& p) { return std::string(p.param.name); });

struct Routes {
  const char* name;
  const char* ipv4;
  const char* ipv6;
  bool online;
  friend void PrintTo(const Routes& r, std::ostream* os) { *os << r.name; }
};

class DefaultRoute : public ::testing::TestWithParam<Routes> {};

// The tables are passed in as text, so the cases do not depend on the network of the machine that
// runs them.
TEST_P(DefaultRoute, IsFound) {
  EXPECT_EQ(http::has_default_route(GetParam().ipv4, GetParam().ipv6), GetParam().online);
}

// A default route has an all-zero destination, and the lowest bit of its flags says that it is up:
// 0003 has it, 0002 does not, so DefaultRouteDown is offline. The local network's row is up but
// has a destination of its own. The last IPv6 row also has the all-zero destination, but its
// interface is lo and its flags, 00200200, lack the up bit, so looking at the destination alone
// would wrongly report a connection.
INSTANTIATE_TEST_SUITE_P(
    Tables, DefaultRoute,
    ::testing::Values(
        Routes{"Ipv4Default",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
               "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
               "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
               "", true},
        Routes{"OnlyTheLocalNetwork",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
               "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
               "", false},
        Routes{"DefaultRouteDown",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
               "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
               "", false},
        Routes{"Ipv6Default", "",
               "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
               true},
        Routes{"Ipv6UnreachableOnLoopback", "",
               "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n",
               false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
