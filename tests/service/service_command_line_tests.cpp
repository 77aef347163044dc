// The service's command line as an operator meets it: --version, exit statuses (2 for a usage
// error, 1 for a failure at run time) with the cause named, the help page's real links, and the
// fault mode that honours Range whatever If-Range says.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "http_fetch.h"
#include "service_fixture.h"

namespace {

struct ServiceRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

ServiceRun run_service(const std::string& args) {
  ServiceRun r;
  std::string command = std::string(TERRAVO_SERVICE_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    r.output.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ServiceCommandLine, VersionIsPrinted) {
  ServiceRun r = run_service("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "terravo-service " TERRAVO_VERSION "\n");
}

TEST(ServiceCommandLine, UsageErrorsExitWithTwo) {
  ServiceFixture service;
  EXPECT_EQ(run_service("--root " + service.root() + " --port 0 --bogus").status, 2);
  EXPECT_EQ(run_service("--port 0").status, 2);
  EXPECT_EQ(run_service("--root " + service.root() + "/nowhere --port 0").status, 2);
}

TEST(ServiceCommandLine, CannotListenNamesTheCauseAndExitsWithOne) {
  ServiceFixture first;
  ASSERT_TRUE(first.start()) << first.error();
  ServiceRun r = run_service("--root " + first.root() + " --port " + std::to_string(first.port()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port()) +
                          ": Address already in use"),
            std::string::npos)
      << r.output;
}

TEST(ServiceHelpPage, LinksNameTheAddressTheRequestWasSentTo) {
  ServiceFixture service;
  ASSERT_TRUE(service.start()) << service.error();
  HttpReply own = fetch({.url = service.url("/")});
  EXPECT_NE(own.body.find("href=\"" + service.url("/packs/north.trvo") + "\""), std::string::npos);
  EXPECT_NE(own.body.find("terravo-pack build"), std::string::npos);
  EXPECT_EQ(own.body.find("this-server"), std::string::npos);
  HttpReply named = fetch({.url = service.url("/"), .headers = {"Host: maps.example.org:8080"}});
  EXPECT_NE(named.body.find("http://maps.example.org:8080/packs/north.trvo"), std::string::npos);
  // A Host header that could break out of the link is not used.
  HttpReply hostile = fetch({.url = service.url("/"), .headers = {"Host: a\"><script>"}});
  EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
  EXPECT_NE(hostile.body.find(service.url("/packs/north.trvo")), std::string::npos);
}

TEST(ServiceHelpPage, PublicUrlDecidesTheLinks) {
  ServiceFixture service;
  ASSERT_TRUE(service.start({"--public-url", "https://maps.example.org/terravo"}))
      << service.error();
  HttpReply r = fetch({.url = service.url("/")});
  EXPECT_NE(r.body.find("https://maps.example.org/terravo/packs/north.trvo"), std::string::npos);
}

TEST(ServiceFaults, IgnoreIfRangeHonoursTheRangeOfAChangedFile) {
  ServiceFixture service;
  service.put_pack("north.zip", std::string(1000, 'n'));
  ASSERT_TRUE(service.start({"--fault-ignore-if-range"})) << service.error();
  HttpReply r = fetch({.url = service.url("/packs/north.zip"),
                       .headers = {"Range: bytes=100-199", "If-Range: \"an-old-edition\""}});
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.header("content-range"), "bytes 100-199/1000");
  EXPECT_EQ(r.body.size(), 100u);
}

}  // namespace
