/*
 * Tests the ordering of dotted version strings and the start-up check that asks a local service
 * for an app-info file. The first suite calls compare_versions directly on a table of pairs. The
 * others build a whole AppHarness, run frames until no AppVersionCheck is left in the world, and
 * then read the inbox notices, the stored store address and the service's request log. The service
 * has to be configured and started before the app, which is given its address when it is built.
 */
#include <gtest/gtest.h>

#include "dialogs/notices.h"
#include "harness.h"
#include "online/app_version_check.h"
#include "service_fixture.h"

namespace {

struct VersionCase {
  const char* name;
  const char* a;
  const char* b;
  // 1 when a is newer than b, -1 when it is older, 0 when they are equal; nullopt when no order
  // can be given.
  std::optional<int> order;
};

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionComparison, ComparesDottedPartsAsNumbers) {
  auto got = compare_versions(GetParam().a, GetParam().b);
  // Presence is asserted first, so both optionals are dereferenced only when each holds a value.
  // For a malformed string both are empty and the test ends here.
  ASSERT_EQ(got.has_value(), GetParam().order.has_value());
  if (got) {
    EXPECT_EQ(*got, *GetParam().order);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionComparison,
    ::testing::Values(VersionCase{"patch_newer", "3.4.9", "3.4.8", 1},
                      VersionCase{"minor_newer_with_fewer_parts", "3.5", "3.4.8", 1},
                      VersionCase{"two_digit_minor", "3.10.0", "3.9.9", 1},
                      VersionCase{"older", "3.4.7", "3.4.8", -1},
                      VersionCase{"equal", "3.4.8", "3.4.8", 0},
                      VersionCase{"trailing_zero_equal", "3.4.8.0", "3.4.8", 0},
                      VersionCase{"empty", "", "3.4.8", std::nullopt},
                      VersionCase{"word", "default", "3.4.8", std::nullopt},
                      VersionCase{"empty_part", "3..8", "3.4.8", std::nullopt},
                      VersionCase{"sign", "-3.4", "3.4.8", std::nullopt},
                      VersionCase{"letters", "3.4b", "3.4.8", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The app started with network against the service on this machine, whose app-info file says
// what the case gives.
struct InfoCase {
  const char* name;
  const char* app_info;  // the config's "app_info" object, or "" for none
  DeviceKind device;
  // Whether one update notice is expected after the check; otherwise there must be none.
  bool notice;
  const char* rate_url;
};

class VersionCheck : public ::testing::TestWithParam<InfoCase> {
 protected:
  ServiceFixture service;

  // Only the case's app_info and device are used here; the expectations are left to the tests. The
  // app comes back in a unique_ptr so that a test can end it early, while the service goes on
  // running.
  std::unique_ptr<AppHarness> start_app(const std::string& data_dir = "") {
    const InfoCase& c = GetParam();
    if (*c.app_info) service.write_config(std::string("{\"app_info\": ") + c.app_info + "}");
    // An ASSERT cannot stand here, since it returns without a value; a failed start is recorded
    // and the function goes on.
    EXPECT_TRUE(service.start()) << service.error();
    HarnessOptions o;
    o.network = true;
    o.device = c.device;
    o.service_base = service.base_url();
    o.data_dir = data_dir;
    auto h = std::make_unique<AppHarness>(o);
    // The answer comes over a real connection, so the frame it arrives in is not fixed. The bound
    // of 600 keeps a check that does not end from hanging the test.
    for (int i = 0; i < 600 && h->app().world.exists<AppVersionCheck>(); ++i) h->frames(1);
    h->frames(2);
    return h;
  }

  // Counts the rows whose first column is "02"; each comparison adds 0 or 1.
  static int update_notices(App& a) {
    int n = 0;
    for (int r = 0; r < a.tables.inbox_notices.height(); ++r)
      n += a.tables.inbox_notices.text(0, r) == "02";
    return n;
  }
};

// The store address is kept whether or not there is news: the same_release case expects the
// address but no notice.
TEST_P(VersionCheck, StoresTheStorePageAndAnnouncesOnlyANewerRelease) {
  auto h = start_app();
  App& a = h->app();
  EXPECT_FALSE(a.world.exists<AppVersionCheck>()) << "the check ends itself";
  EXPECT_EQ(update_notices(a), GetParam().notice ? 1 : 0);
  EXPECT_EQ(a.facts.rate_url, GetParam().rate_url);
  std::string store = h->store_text();
  auto key = store.find("global.rateURL");
  ASSERT_NE(key, std::string::npos);
  // Cuts out the key's own line, so an address found elsewhere in the store cannot satisfy the
  // test.
  std::string line = store.substr(key, store.find('\n', key) - key);
  if (*GetParam().rate_url) {
    EXPECT_NE(line.find(GetParam().rate_url), std::string::npos) << line;
  }
  auto log = service.wait_for_log(1);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("GET /0/assets/trInfoV3.json 200"), std::string::npos) << log[0];
}

// A raw string literal, which the compiler joins with the literals before and after it in a case
// into one JSON text.
#define STORES \
  R"("ios_update_url": "https://ios.example/app", "android_update_url": "https://android.example/app")"
INSTANTIATE_TEST_SUITE_P(
    Table, VersionCheck,
    ::testing::Values(InfoCase{"newer_patch", "{\"releaseID\": \"3.4.9\", " STORES "}",
                               DeviceKind::desktop, true, "https://android.example/app"},
                      InfoCase{"newer_minor", "{\"releaseID\": \"3.5\", " STORES "}",
                               DeviceKind::android, true, "https://android.example/app"},
                      InfoCase{"two_digit_minor", "{\"releaseID\": \"3.10.0\", " STORES "}",
                               DeviceKind::ios, true, "https://ios.example/app"},
                      InfoCase{"same_release", "{\"releaseID\": \"3.4.8\", " STORES "}",
                               DeviceKind::desktop, false, "https://android.example/app"},
                      InfoCase{"no_release", "{" STORES "}", DeviceKind::desktop, false,
                               "https://android.example/app"},
                      InfoCase{"nothing_configured", "", DeviceKind::desktop, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A suite of its own, because parameters are bound to a suite's name and this test needs just the
// one case.
class VersionCheckAcrossStarts : public VersionCheck {};

TEST_P(VersionCheckAcrossStarts, AddsTheNoticeOnce) {
  auto first = start_app();
  std::string dir = first->data_dir();
  HarnessOptions o;
  o.network = true;
  o.service_base = service.base_url();
  o.data_dir = dir;
  // Ends the first app before the next one opens the same directory, so two apps never use it at
  // once.
  first.reset();
  for (int start = 0; start < 2; ++start) {
    AppHarness again(o);
    for (int i = 0; i < 600 && again.app().world.exists<AppVersionCheck>(); ++i) again.frames(1);
    EXPECT_EQ(update_notices(again.app()), 1);
  }
}

// Only app_info and device matter in this suite; its test does not read notice or rate_url.
INSTANTIATE_TEST_SUITE_P(Newer, VersionCheckAcrossStarts,
                         ::testing::Values(InfoCase{"newer_patch",
                                                    "{\"releaseID\": \"3.4.9\", " STORES "}",
                                                    DeviceKind::desktop, true, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// An answer the check cannot use (a server error) ends it: nothing is stored or announced.
TEST(VersionCheckFailure, EndsOnAServerError) {
  ServiceFixture service;
  // The configured release is a newer one, so the absence of a notice below comes from the 500
  // answer and not from an old version.
  service.write_config(std::string("{\"app_info\": {\"releaseID\": \"3.4.9\", ") + STORES + "}}");
  ASSERT_TRUE(service.start({"--fault-status", "500", "/0/assets/trInfoV3.json"}))
      << service.error();
  HarnessOptions o;
  o.network = true;
  o.service_base = service.base_url();
  AppHarness h(o);
  for (int i = 0; i < 6000 && h.app().world.exists<AppVersionCheck>(); ++i) h.frames(1);
  EXPECT_FALSE(h.app().world.exists<AppVersionCheck>()) << "the check ends itself";
  h.frames(2);
  EXPECT_EQ(h.app().facts.rate_url, "");
  for (int r = 0; r < h.app().tables.inbox_notices.height(); ++r)
    EXPECT_NE(h.app().tables.inbox_notices.text(0, r), "02");
  EXPECT_NE(h.app().log.text.find("App info: no answer (500)"), std::string::npos);
  auto log = service.wait_for_log(1);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("GET /0/assets/trInfoV3.json 500"), std::string::npos) << log[0];
}

TEST(VersionCheckWithoutNetwork, IsNotCreated) {
  AppHarness h;  // no network
  h.frames(2);
  EXPECT_FALSE(h.app().world.exists<AppVersionCheck>());
}

}  // namespace
