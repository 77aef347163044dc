// The app's web service addresses follow the base given at launch (--service, TERRAVO_SERVICE).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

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
  EXPECT_EQ(h.app().PHP_validation_URL, base + "/0/assets/validateURL.php?");
  EXPECT_EQ(h.app().shortcutURL, base + "/0/assets/shortcuts.json");
  EXPECT_EQ(h.app().info_url, base + "/0/assets/trInfoV3.json");
  EXPECT_EQ(h.app().helpURL, base + "/");
}

INSTANTIATE_TEST_SUITE_P(Launch, ServiceAddress,
                         ::testing::Values(Base{"Given", "http://127.0.0.1:8123",
                                                "http://127.0.0.1:8123"},
                                           Base{"TrailingSlashes", "http://127.0.0.1:8123/base//",
                                                "http://127.0.0.1:8123/base"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
