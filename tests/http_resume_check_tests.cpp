// The app's HTTP client checks a 206 answer itself: a server that honours Range but ignores
// If-Range sends a piece of a new edition for a resumed download of the old one, and the client
// must start over rather than join the two.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "file_bytes.h"
#include "platform/http.h"
#include "service_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(ResumeCheck, PieceOfAnotherEditionIsNotJoinedTheDownloadStartsOver) {
  ServiceFixture service;
  const std::string old_edition = noise(500'000, 3), new_edition = noise(400'000, 4);
  fs::path pack = fs::path(service.packs_dir()) / "pack.zip";
  write_bytes(pack, old_edition);
  ASSERT_TRUE(service.start({"--fault-after-bytes", "200000", "--slow-bytes-per-second", "2000000",
                             "--fault-ignore-if-range"}))
      << service.error();
  fs::path target = fs::path(service.root()) / "data.zip";
  auto client = http::make_curl_client({.user_agent = "Terravo/9.8.7"});
  bool finished = false, replaced = false;
  http::Completion last;
  client->start({.url = service.url("/packs/pack.zip"), .save_to = target.string()},
                [&](const http::Completion& c) {
                  last = c;
                  finished = c.state != http::State::in_progress;
                  if (!replaced) {
                    // The pack maker uploads the next edition while the first attempt runs.
                    write_bytes(pack.string() + ".new", new_edition);
                    fs::last_write_time(pack.string() + ".new",
                                        fs::file_time_type::clock::now() + 2s);
                    fs::rename(pack.string() + ".new", pack);
                    replaced = true;
                  }
                });
  for (auto end = std::chrono::steady_clock::now() + 20s;
       !finished && std::chrono::steady_clock::now() < end;) {
    client->poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(finished);
  EXPECT_EQ(last.state, http::State::done) << last.error;
  EXPECT_TRUE(read_bytes(target) == new_edition);
  // The service did send the foreign piece: the client's own check refused it.
  bool sent_piece = false;
  for (const std::string& line : service.wait_for_log(3))
    sent_piece |= line.find("GET /packs/pack.zip 206 ") != std::string::npos;
  EXPECT_TRUE(sent_piece);
}

}  // namespace
