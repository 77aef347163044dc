// The app's web service addresses follow the base given at launch (--service, TERRAVO_SERVICE).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "online/online_addresses.h"
#include "service_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks which base address the app builds its web service URLs from, in two ways. The first suite
// starts the app in-process with a given base and compares the finished URLs. The second runs the
// built binary through a shell, with one live service and one port that has been closed, then
// reads the live service's request log to see whether the version check arrived there.
struct Base {
  const char* name;
  const char* given;
  const char* expected;
  friend void PrintTo(const Base& b, std::ostream* os) { *os << b.name; }
};

class ServiceAddress : public ::testing::TestWithParam<Base> {};

TEST_P(ServiceAddress, NamesEveryServiceUrl) {
  AppHarness h({.service_base = GetParam().given});
  std::string base = GetParam().expected;
  EXPECT_EQ(h.app().state<OnlineAddresses>().link_validation_url,
            base + "/0/assets/validateURL.php?");
  EXPECT_EQ(h.app().state<OnlineAddresses>().shortcuts_url, base + "/0/assets/shortcuts.json");
  EXPECT_EQ(h.app().state<OnlineAddresses>().app_info_url, base + "/0/assets/trInfoV3.json");
  EXPECT_EQ(h.app().web.help_url, base + "/");
}

INSTANTIATE_TEST_SUITE_P(Launch, ServiceAddress,
                         ::testing::Values(Base{"Given", "http://127.0.0.1:8123",
                                                "http://127.0.0.1:8123"},
                                           Base{"TrailingSlashes", "http://127.0.0.1:8123/base//",
                                                "http://127.0.0.1:8123/base"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The built binary, started as a user starts it, asks the service that its environment or its
// command line names: the version check's request at start-up reaches that service.
struct Launch {
  const char* name;
  bool environment_names_the_service;  // else it names a port nothing listens on
  bool option_names_the_service;       // --service given
  friend void PrintTo(const Launch& l, std::ostream* os) { *os << l.name; }
};

class ServiceAtLaunch : public ::testing::TestWithParam<Launch> {};

TEST_P(ServiceAtLaunch, ReceivesTheVersionCheck) {
  ServiceFixture service;
  // The release number must match the one in the script's wait line below, or the awaited log text
  // never appears.
  service.write_config(R"({"app_info": {"releaseID": "999.0"}})");
  ASSERT_TRUE(service.start()) << service.error();
  ServiceFixture elsewhere;  // started and stopped: its port is free, nothing answers there
  ASSERT_TRUE(elsewhere.start()) << elsewhere.error();
  std::string nowhere = elsewhere.base_url();
  elsewhere.stop();

  std::string dir = (fs::temp_directory_path() / "terravo-launch-XXXXXX").string();
  // mkdtemp overwrites the X's inside dir itself, so every path built from dir must come after
  // this call.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  fs::create_directory(dir + "/data");
  std::string script = dir + "/check.script";
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before the binary reads it.
  std::ofstream(script) << "wait until log App info: release 999.0 is newer max 3000\nquit\n";
  std::string env = GetParam().environment_names_the_service ? service.base_url() : nowhere;
  std::string command = "TERRAVO_SERVICE='" + env + "' " + TERRAVO_BINARY +
                        " --headless --data-dir " + dir + "/data --script " + script;
  if (GetParam().option_names_the_service) command += " --service " + service.base_url();
  command += " 2>&1";

  std::string output;
  // If popen fails, -1 remains, which WIFEXITED does not accept as a normal exit.
  int status = -1;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
    // pclose waits for the shell to end and returns a wait status, not a plain exit code, hence
    // the macros below.
    status = ::pclose(p);
  }
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // directory behind.
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  auto log = service.wait_for_log(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("GET /0/assets/trInfoV3.json 200"), std::string::npos) << log[0];
}

// In the second case the environment names the closed port, so the request arrives only if
// --service wins over TERRAVO_SERVICE.
INSTANTIATE_TEST_SUITE_P(Binary, ServiceAtLaunch,
                         ::testing::Values(Launch{"FromTheEnvironment", true, false},
                                           Launch{"OptionBeforeTheEnvironment", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
