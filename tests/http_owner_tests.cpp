// Reports of HTTP requests reach their owners on the frame loop, and only while the owner lives.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "harness.h"
#include "service_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Adds nothing to Component: the tests need just an owner whose life they can end.
struct Requester : Component {};

// Runs frames until `done` holds, for at most `limit`.
template <class Pred>
void frames_until(AppHarness& h, Pred done, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) h.frames(1);
}

class HttpOwner : public ::testing::Test {
 protected:
  ServiceFixture service_;
  // The network is off by default. h is declared last, so the app is gone before the service it
  // talks to is destroyed.
  AppHarness h{{.network = true}};
};

TEST_F(HttpOwner, ReportReachesItsOwnerOnAFrame) {
  service_.put_pack("hello.txt", "hello");
  ASSERT_TRUE(service_.start()) << service_.error();
  auto* owner = h.app().world.create<Requester>();
  std::vector<http::Completion> reports;
  std::vector<long> frames;
  h.app().http_start(*owner, {.url = service_.base_url() + "/packs/hello.txt"},
                     [&](const http::Completion& c) {
                       reports.push_back(c);
                       frames.push_back(h.app().frame_number());
                     });
  // No frame has run since http_start, so a report already here would have come from inside that
  // call.
  long started = h.app().frame_number();
  EXPECT_TRUE(reports.empty());
  frames_until(
      h, [&] { return !reports.empty(); }, 10s);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, http::State::done);
  EXPECT_EQ(reports[0].body, "hello");
  EXPECT_GT(frames[0], started);
}

TEST_F(HttpOwner, ReportForAGoneOwnerIsDroppedAndCancelsTheRequest) {
  service_.put_pack("pack.zip", std::string(1'000'000, 'p'));
  // At 200,000 bytes a second the 1,000,000 bytes take about five seconds, which leaves time to
  // destroy the owner in the middle of the download.
  ASSERT_TRUE(service_.start({"--slow-bytes-per-second", "200000"})) << service_.error();
  fs::path target = fs::path(h.data_dir()) / "data.zip";
  auto* owner = h.app().world.create<Requester>();
  int reports = 0;
  h.app().http_start(*owner,
                     {.url = service_.base_url() + "/packs/pack.zip", .save_to = target.string()},
                     [&](const http::Completion&) { ++reports; });
  frames_until(
      h, [&] { return reports > 0; }, 10s);
  ASSERT_GT(reports, 0) << "the owner hears of the download while it lives";

  h.app().world.destroy(owner);
  int before = reports;
  // A finished download would leave no active request either; the missing target below is what
  // shows that it was cut short.
  frames_until(
      h, [&] { return h.app().http().active() == 0; }, 10s);
  // Room for a late report, which would raise the count past before.
  h.frames(10);
  EXPECT_EQ(reports, before);
  EXPECT_EQ(h.app().http().active(), 0u);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
