// The built web app served at /app/ (--app DIR): types a browser insists on, the cross-origin
// isolation headers on every answer, caching that lets a new build replace the old one, and
// precompressed copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http_fetch.h"
#include "service_fixture.h"

namespace {

// Failure messages show a case by its name, not as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = service_.root() + "/web";
    put("index.html", "<!DOCTYPE html><title>Terravo</title>");
    put("index.html.gz", "gzipped index");
    put("terravo.js", "console.log(1)");
    put("terravo.wasm", std::string("\0asm\1\0\0\0", 8));
    put("terravo.data", "maps");
    put("terravo.worker.js", "onmessage=1");
    put("manifest.webmanifest", "{}");
    put("sw.js", "self.x=1");
    put("assets/app.json", "{\"a\":1}");
    put("assets/chunk.3f9a2c1d7e.js", "hashed");
    std::ofstream(service_.root() + "/secret.txt") << "outside";
    ASSERT_TRUE(service_.start({"--app", app_})) << service_.error();
  }

  void put(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = std::filesystem::path(app_) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  HttpReply get(const std::string& path, std::vector<std::string> headers = {}) {
    return fetch({.url = service_.url(path), .headers = std::move(headers)});
  }

  static void expect_isolated(const HttpReply& r) {
    EXPECT_EQ(r.header("cross-origin-opener-policy"), "same-origin");
    EXPECT_EQ(r.header("cross-origin-embedder-policy"), "require-corp");
    EXPECT_EQ(r.header("cross-origin-resource-policy"), "same-origin");
  }

  ServiceFixture service_;
  std::string app_;
};

struct TypeCase {
  std::string name;
  std::string path;
  std::string type;
  std::string cache;
};

class AppTypeTest : public AppTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(AppTypeTest, ServesTheFileWithItsTypeIsolatedAndRevalidated) {
  HttpReply r = get(GetParam().path);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), GetParam().type);
  EXPECT_EQ(r.header("cache-control"), GetParam().cache);
  EXPECT_FALSE(r.header("etag").empty());
  expect_isolated(r);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppTypeTest,
    ::testing::Values(
        TypeCase{"index", "/app/", "text/html; charset=utf-8", "no-cache"},
        TypeCase{"index_by_name", "/app/index.html", "text/html; charset=utf-8", "no-cache"},
        TypeCase{"script", "/app/terravo.js", "text/javascript; charset=utf-8", "no-cache"},
        TypeCase{"worker", "/app/terravo.worker.js", "text/javascript; charset=utf-8", "no-cache"},
        TypeCase{"wasm", "/app/terravo.wasm", "application/wasm", "no-cache"},
        TypeCase{"data", "/app/terravo.data", "application/octet-stream", "no-cache"},
        TypeCase{"manifest", "/app/manifest.webmanifest", "application/manifest+json", "no-cache"},
        TypeCase{"service_worker", "/app/sw.js", "text/javascript; charset=utf-8", "no-cache"},
        TypeCase{"json", "/app/assets/app.json", "application/json", "no-cache"},
        TypeCase{"hashed_name_is_kept", "/app/assets/chunk.3f9a2c1d7e.js",
                 "text/javascript; charset=utf-8", "public, max-age=31536000, immutable"}),
    [](const auto& p) { return p.param.name; });

TEST_F(AppTest, WasmBytesArriveUnchanged) {
  EXPECT_EQ(get("/app/terravo.wasm").body, std::string("\0asm\1\0\0\0", 8));
}

TEST_F(AppTest, NewBuildReplacesTheOldOneAtTheNextLoad) {
  HttpReply first = get("/app/terravo.wasm");
  HttpReply again = get("/app/terravo.wasm", {"If-None-Match: " + first.header("etag")});
  EXPECT_EQ(again.status, 304);
  expect_isolated(again);
  put("terravo.wasm", "new build");
  std::filesystem::last_write_time(
      app_ + "/terravo.wasm",
      std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
  HttpReply after = get("/app/terravo.wasm", {"If-None-Match: " + first.header("etag")});
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, "new build");
}

TEST_F(AppTest, PrecompressedCopyGoesToClientsThatAcceptGzip) {
  HttpReply packed = get("/app/", {"Accept-Encoding: br, gzip"});
  EXPECT_EQ(packed.body, "gzipped index");
  EXPECT_EQ(packed.header("content-encoding"), "gzip");
  EXPECT_EQ(packed.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(packed.header("vary"), "Accept-Encoding");
  HttpReply plain = get("/app/", {"Accept-Encoding: identity"});
  EXPECT_EQ(plain.body, "<!DOCTYPE html><title>Terravo</title>");
  EXPECT_EQ(plain.header("content-encoding"), "");
  EXPECT_EQ(plain.header("vary"), "Accept-Encoding");
  EXPECT_NE(plain.header("etag"), packed.header("etag"));
  EXPECT_EQ(get("/app/", {"Accept-Encoding: gzip;q=0"}).header("content-encoding"), "");
  // Without a copy beside it a file goes out as it is.
  EXPECT_EQ(get("/app/terravo.js", {"Accept-Encoding: gzip"}).header("content-encoding"), "");
}

TEST_F(AppTest, AppWithoutSlashIsRedirected) {
  HttpReply r = get("/app");
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.header("location"), "/app/");
  expect_isolated(r);
}

struct RefusedCase {
  std::string name;
  std::string path;
};

class AppRefusalTest : public AppTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AppRefusalTest, IsNotFoundAndStillIsolated) {
  HttpReply r = get(GetParam().path);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body.find("outside"), std::string::npos);
  expect_isolated(r);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppRefusalTest,
                         ::testing::Values(RefusedCase{"missing", "/app/missing.js"},
                                           RefusedCase{"encoded_dot_dot", "/app/%2e%2e/secret.txt"},
                                           RefusedCase{"folder", "/app/assets"},
                                           RefusedCase{"nul", "/app/index.html%00"}),
                         [](const auto& p) { return p.param.name; });

TEST(AppOffTest, WithoutTheOptionThereIsNoApp) {
  ServiceFixture service;
  ASSERT_TRUE(service.start()) << service.error();
  EXPECT_EQ(fetch({.url = service.url("/app/")}).status, 404);
}

TEST(AppOffTest, MissingAppFolderIsAUsageError) {
  ServiceFixture service;
  EXPECT_FALSE(service.start({"--app", service.root() + "/nowhere"}));
  EXPECT_NE(service.stderr_text().find("nowhere: no such folder"), std::string::npos);
}

}  // namespace
