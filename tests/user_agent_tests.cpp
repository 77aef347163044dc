// The app's requests name the app and its version to the server.
#include <gtest/gtest.h>

#include "harness.h"
#include "online/app_version_check.h"
#include "service_fixture.h"

namespace {

TEST(UserAgent, IsTerravoAndTheAppsVersion) {
  ServiceFixture service;
  ASSERT_TRUE(service.start({"--log-user-agent"})) << service.error();
  AppHarness h({.network = true, .service_base = service.base_url()});
  // The version check asks for the app-info file at start-up.
  for (int i = 0; i < 600 && h.app().world.exists<AppVersionCheck>(); ++i) h.frames(1);
  auto log = service.wait_for_log(1);
  ASSERT_FALSE(log.empty());
  for (const std::string& line : log)
    EXPECT_TRUE(line.ends_with(" ua=\"Terravo/" + h.app().facts.version_text + "\"")) << line;
  EXPECT_NE(log[0].find("GET /0/assets/trInfoV3.json 200"), std::string::npos) << log[0];
}

}  // namespace
