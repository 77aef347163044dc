// Tests of terravo-service through real HTTP on loopback: file serving, the service's answers,
// path safety, the fault modes, the request log and a clean stop.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "http_fetch.h"
#include "pack_bytes.h"
#include "raw_connection.h"
#include "service_fixture.h"

namespace {

using namespace std::chrono_literals;

// Sends bytes as they are, for requests that no HTTP client would write.
std::string raw_request(int port, const std::string& request) {
  // Gives "" if connecting or sending fails. Requests passed in should ask for a close, or the
  // read lasts until the service ends the kept-alive connection by itself.
  RawConnection connection(port);
  if (!connection.connected() || !connection.send(request)) return "";
  return connection.read_all();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // Moving on by to.size() skips the text just inserted, so a replacement that contains `from` is
  // not replaced again: "aba" with "a" to "aa" gives "aabaa". `from` must not be empty, since an
  // empty string is found at every position.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The range cases and the expected log lines below are written out for this size, with 9999 as the
// last byte, so they have to change along with it.
constexpr std::size_t pack_size = 10000;

// Every case table names its cases in a `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    // The result becomes part of the test's name, so names have to be unique within a table and
    // use only letters, digits and underscores.
    return p.param.name;
  }
};
constexpr CaseName case_name;

// Failure messages show a case by its name, not as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One running service with two packs, a file outside the packs folder and a config.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument picks the content, so a test can make another pack of the same size with
    // different bytes.
    north_ = pack_bytes(pack_size, 1);
    service_.put_pack("north.zip", north_);
    service_.put_pack("group/east.trvo", "descriptor");
    service_.put_pack("a&b+c.zip", "odd name");
    // The word "outside" is the mark that PathTest looks for in answers; finding it would mean
    // that a file outside the packs folder had been served.
    std::ofstream(service_.root() + "/secret.txt") << "outside";
    // Link targets are relative to the folder that holds the link. This one leads out of the packs
    // folder and must not be served, while latest.zip below stays inside and must work like
    // north.zip itself.
    std::filesystem::create_symlink("../secret.txt", service_.packs_dir() + "/out.zip");
    std::filesystem::create_symlink("north.zip", service_.packs_dir() + "/latest.zip");
  }

  // Kept apart from SetUp so that a test can still add packs, write a config or choose options
  // before the service launches.
  void start(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(service_.start(args)) << service_.error();
  }

  HttpReply get(const std::string& path, std::vector<std::string> headers = {}) {
    return fetch({.url = service_.url(path), .headers = std::move(headers)});
  }

  // The body is posted as given, without encoding, so a case decides for itself which characters
  // are escaped. The address keeps its trailing "?", which also shows up in the request log.
  HttpReply validate(const std::string& body) {
    return fetch({.url = service_.url("/0/assets/validateURL.php?"), .post = body});
  }

  ServiceFixture service_;
  std::string north_;
};

// --- Byte ranges ---------------------------------------------------------------------------

struct RangeCase {
  std::string name;
  std::string range;
  long status;
  // Both ends are included, as in the Content-Range header. They are left at 0 for the other
  // statuses, where the test does not look at them.
  std::size_t first = 0, last = 0;  // the part a 206 carries
};

class RangeTest : public ServiceTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, AnswersTheRangeOrTheWholeFile) {
  start();
  const RangeCase& c = GetParam();
  HttpReply r = get("/packs/north.zip", {"Range: " + c.range});
  // These two are fatal because the branches below choose the expected headers and body by status,
  // and would only add confusing failures after a wrong one.
  ASSERT_EQ(r.code, CURLE_OK);
  ASSERT_EQ(r.status, c.status);
  if (c.status == 206) {
    EXPECT_EQ(r.header("content-range"), "bytes " + std::to_string(c.first) + "-" +
                                             std::to_string(c.last) + "/" +
                                             std::to_string(pack_size));
    // Both ends count, hence the + 1: 4000 to 4999 is 1000 bytes.
    EXPECT_EQ(r.body, north_.substr(c.first, c.last - c.first + 1));
  } else if (c.status == 416) {
    // A refused range carries no part, so the header gives "*" in its place and the real size,
    // from which a client can correct its request.
    EXPECT_EQ(r.header("content-range"), "bytes */" + std::to_string(pack_size));
  } else {
    EXPECT_EQ(r.header("content-range"), "");
    EXPECT_EQ(r.body, north_);
  }
}

// A suffix counts from the end: -16 starts at 10000 - 16 = 9984, and -20000 is cut to the whole
// file but is still a 206. An end past the file is cut to 9999, while a start at 10000 is already
// past the last byte and gives 416, as does a suffix of no bytes. Several ranges in one header are
// answered with the whole file.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(RangeCase{"first_bytes", "bytes=0-9", 206, 0, 9},
                      RangeCase{"middle", "bytes=4000-4999", 206, 4000, 4999},
                      RangeCase{"open_end", "bytes=9990-", 206, 9990, 9999},
                      RangeCase{"from_zero", "bytes=0-", 206, 0, 9999},
                      RangeCase{"suffix", "bytes=-16", 206, 9984, 9999},
                      RangeCase{"suffix_longer_than_file", "bytes=-20000", 206, 0, 9999},
                      RangeCase{"end_past_size_is_cut", "bytes=9000-20000", 206, 9000, 9999},
                      RangeCase{"last_byte", "bytes=9999-9999", 206, 9999, 9999},
                      RangeCase{"start_at_size", "bytes=10000-", 416},
                      RangeCase{"start_past_size", "bytes=20000-30000", 416},
                      RangeCase{"empty_suffix", "bytes=-0", 416},
                      RangeCase{"two_ranges_get_whole_file", "bytes=0-1,5-6", 200}),
    case_name);

TEST_F(ServiceTest, HeadGivesTheLengthAndNoBody) {
  start();
  // The length is that of the body a GET would bring, so a client can learn the size without a
  // download.
  HttpReply r = fetch({.url = service_.url("/packs/north.zip"), .head = true});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-length"), std::to_string(pack_size));
  EXPECT_EQ(r.header("accept-ranges"), "bytes");
  EXPECT_EQ(r.header("content-type"), "application/zip");
  EXPECT_EQ(r.body, "");
}

TEST_F(ServiceTest, EmptyFileIsServedWithLengthZero) {
  service_.put_pack("empty.zip", "");
  start();
  HttpReply r = get("/packs/empty.zip");
  EXPECT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-length"), "0");
  // An empty file has no byte 0, so even the widest range cannot be met and the answer is 416, not
  // an empty 206.
  EXPECT_EQ(get("/packs/empty.zip", {"Range: bytes=0-"}).status, 416);
}

// --- Validators and conditional requests ---------------------------------------------------

struct ConditionalCase {
  std::string name;
  // The real validators are known only after a first request to the running service, so the cases
  // hold placeholders.
  std::vector<std::string> headers;  // "{etag}" and "{date}" stand for the file's validators
  long status;
};

class ConditionalTest : public ServiceTest,
                        public ::testing::WithParamInterface<ConditionalCase> {};

TEST_P(ConditionalTest, AnswersFromTheValidators) {
  start();
  // This plain GET supplies both validators. They must not be empty, or the placeholders would
  // turn into blank headers and the cases would test something else.
  HttpReply first = get("/packs/north.zip");
  std::string etag = first.header("etag"), date = first.header("last-modified");
  ASSERT_FALSE(etag.empty());
  ASSERT_FALSE(date.empty());
  std::vector<std::string> headers;
  // The etag is inserted with its own quotes, so W/{etag} becomes a well-formed weak tag.
  for (const std::string& h : GetParam().headers)
    headers.push_back(replace_all(replace_all(h, "{etag}", etag), "{date}", date));
  HttpReply r = get("/packs/north.zip", headers);
  ASSERT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.header("etag"), etag);
  // The expected body follows from the status: nothing for 304, the whole pack for 200, and for
  // 206 the ten bytes 100 to 109 that the range cases ask for. The status has already been
  // checked, so the lookup finds an entry.
  std::map<long, std::string> bodies = {{304, ""}, {200, north_}, {206, north_.substr(100, 10)}};
  EXPECT_EQ(r.body, bodies[r.status]);
}

// If-None-Match compares weakly, so the W/ form of the same tag still gives 304, and when it is
// present the date is not considered. If-Range needs a strong match, so the same weak tag brings
// the whole file. A validator that does not match never gives an error here, just the full 200.
INSTANTIATE_TEST_SUITE_P(
    Validators, ConditionalTest,
    ::testing::Values(
        ConditionalCase{"same_etag", {"If-None-Match: {etag}"}, 304},
        ConditionalCase{"etag_in_list", {"If-None-Match: \"old\", {etag}"}, 304},
        ConditionalCase{"weak_form_of_etag", {"If-None-Match: W/{etag}"}, 304},
        ConditionalCase{"any_etag", {"If-None-Match: *"}, 304},
        ConditionalCase{"other_etag", {"If-None-Match: \"old\""}, 200},
        ConditionalCase{"not_modified_since", {"If-Modified-Since: {date}"}, 304},
        ConditionalCase{
            "modified_since", {"If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT"}, 200},
        ConditionalCase{
            "etag_decides_over_date", {"If-None-Match: \"old\"", "If-Modified-Since: {date}"}, 200},
        ConditionalCase{"if_range_same_etag", {"Range: bytes=100-109", "If-Range: {etag}"}, 206},
        ConditionalCase{"if_range_same_date", {"Range: bytes=100-109", "If-Range: {date}"}, 206},
        ConditionalCase{"if_range_old_etag", {"Range: bytes=100-109", "If-Range: \"old\""}, 200},
        ConditionalCase{"if_range_weak_etag", {"Range: bytes=100-109", "If-Range: W/{etag}"}, 200},
        ConditionalCase{"if_range_old_date",
                        {"Range: bytes=100-109", "If-Range: Mon, 01 Jan 2001 00:00:00 GMT"},
                        200}),
    case_name);

TEST_F(ServiceTest, ChangedFileGetsANewEtag) {
  start();
  std::string old_etag = get("/packs/north.zip").header("etag");
  // The new content has the same length as the old, so the size cannot be what makes the etag
  // differ.
  std::string changed = pack_bytes(pack_size, 2);
  service_.put_pack("north.zip", changed);
  // A rewrite within the same clock tick still changes the time stamp we set here.
  std::filesystem::last_write_time(service_.packs_dir() + "/north.zip",
                                   std::filesystem::file_time_type::clock::now() + 1s);
  HttpReply r = get("/packs/north.zip", {"If-None-Match: " + old_etag});
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.header("etag"), old_etag);
  EXPECT_EQ(r.body, changed);
}

// --- Paths that must not be served ---------------------------------------------------------

struct PathCase {
  std::string name;
  // The path is sent exactly as written, escapes and dot segments included.
  std::string path;
  long status;
};

class PathTest : public ServiceTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, ServesOnlyFilesInsideThePacksFolder) {
  start();
  // Without path_as_is curl would fold the ".." segments before sending, and the service would
  // never see the paths under test.
  HttpReply r = fetch({.url = service_.url(GetParam().path), .path_as_is = true});
  EXPECT_EQ(r.status, GetParam().status);
  // Checked apart from the status, so that the outside file's text is not let through in an error
  // page either.
  EXPECT_EQ(r.body.find("outside"), std::string::npos);
}

// A ".." segment is refused even where the path would end at a real pack inside the folder, and it
// makes no difference whether the dots or slashes are escaped. Links are judged by where they
// lead: latest.zip is served and out.zip is not. All refusals are the same 404 as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(PathCase{"pack", "/packs/north.zip", 200},
                      PathCase{"pack_in_folder", "/packs/group/east.trvo", 200},
                      PathCase{"link_inside_folder", "/packs/latest.zip", 200},
                      PathCase{"query_is_not_part_of_the_name", "/packs/north.zip?v=1234", 200},
                      PathCase{"dot_dot", "/packs/../secret.txt", 404},
                      PathCase{"encoded_dot_dot", "/packs/%2e%2e/secret.txt", 404},
                      PathCase{"encoded_slashes", "/packs/..%2fsecret.txt", 404},
                      PathCase{"dot_dot_from_folder", "/packs/group/../../secret.txt", 404},
                      PathCase{"dot_dot_staying_inside", "/packs/group/../north.zip", 404},
                      PathCase{"link_out_of_folder", "/packs/out.zip", 404},
                      PathCase{"folder", "/packs/group", 404},
                      PathCase{"nul_byte", "/packs/north.zip%00.txt", 404},
                      PathCase{"missing", "/packs/missing.zip", 404},
                      PathCase{"outside_packs", "/secret.txt", 404}),
    case_name);

// --- Link validation -----------------------------------------------------------------------

struct ValidationCase {
  std::string name;
  std::string body;  // "{base}" stands for the service's address, "{encoded}" for an escape
  std::string answer;
};

class ValidationTest : public ServiceTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, AnswersOneOnlyForAcceptableLinks) {
  // Two hosts are allowed besides the service itself; links to them are accepted by host name,
  // without a pack in this service's folder.
  service_.write_config(R"({"allow_hosts": ["maps.example.org", "dl.example.net"]})");
  start();
  // The port is known only after start(), so the links to this service are completed here. {base}
  // leaves the link raw, and {encoded} puts in a percent-encoded link to the pack with "&" and "+"
  // in its name.
  std::string body = replace_all(GetParam().body, "{base}", service_.base_url());
  body = replace_all(body, "{encoded}", url_encoded(service_.url("/packs/a&b+c.zip")));
  HttpReply r = validate(body);
  // A link that is not acceptable is still a successful request: the verdict is in the body, "1"
  // or "0", and not in the status.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, GetParam().answer) << body;
}

// The host has to match as a whole: an allowed name before "@", in the query or as the start of a
// longer host gives "0", while letter case and a port make no difference. For this service's own
// address the port counts and the file must exist. A raw "&" belongs to the link and does not end
// the field, "+" is not read as a space, and a line break at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Links, ValidationTest,
    ::testing::Values(
        ValidationCase{"existing_pack", "z={base}/packs/north.zip", "1"},
        ValidationCase{"descriptor_in_folder", "z={base}/packs/group/east.trvo", "1"},
        ValidationCase{"link_inside_folder", "z={base}/packs/latest.zip", "1"},
        ValidationCase{"missing_pack", "z={base}/packs/missing.zip", "0"},
        ValidationCase{"dot_dot", "z={base}/packs/../secret.txt", "0"},
        ValidationCase{"encoded_dot_dot", "z={base}/packs/%2e%2e/secret.txt", "0"},
        ValidationCase{"link_out_of_folder", "z={base}/packs/out.zip", "0"},
        ValidationCase{"folder", "z={base}/packs/group", "0"},
        ValidationCase{"file_outside_packs", "z={base}/secret.txt", "0"},
        ValidationCase{"other_port", "z=http://127.0.0.1:1/packs/north.zip", "0"},
        ValidationCase{"other_name_for_this_host", "z=http://localhost:1/packs/north.zip", "0"},
        ValidationCase{"allow_listed_host", "z=https://maps.example.org/area/north.zip", "1"},
        ValidationCase{"allow_listed_host_any_case", "z=HTTPS://Maps.Example.ORG/x.trvo", "1"},
        ValidationCase{"allow_listed_host_with_port", "z=http://dl.example.net:8080/x.zip", "1"},
        ValidationCase{"allow_listed_name_as_user", "z=http://maps.example.org@evil.example/x.zip",
                       "0"},
        ValidationCase{"allow_listed_name_in_query",
                       "z=http://evil.example/x.zip?h=maps.example.org", "0"},
        ValidationCase{"allow_listed_name_as_prefix", "z=http://maps.example.org.evil.example/x",
                       "0"},
        ValidationCase{"other_scheme", "z=ftp://maps.example.org/x.zip", "0"},
        ValidationCase{"percent_encoded_link_with_amp_and_plus", "z={encoded}", "1"},
        ValidationCase{"raw_link_with_amp_and_plus", "z={base}/packs/a&b+c.zip", "1"},
        ValidationCase{"plus_is_not_a_space", "z={base}/packs/a&b c.zip", "0"},
        ValidationCase{"trailing_line_break", "z={base}/packs/north.zip\r\n", "1"},
        ValidationCase{"no_link", "z=", "0"},
        ValidationCase{"other_field", "y={base}/packs/north.zip", "0"},
        ValidationCase{"empty_body", "", "0"}),
    case_name);

TEST_F(ServiceTest, PublicUrlDecidesWhichLinksNameThisService) {
  // The given address ends in a slash, yet the links below match without a doubled one.
  start({"--public-url", "https://maps.example.com/terravo/"});
  EXPECT_EQ(validate("z=https://maps.example.com/terravo/packs/north.zip").body, "1");
  // 443 is the default port of https, so writing it out names the same service. A different
  // scheme, a missing /terravo prefix or the loopback address the service really listens on does
  // not.
  EXPECT_EQ(validate("z=https://maps.example.com:443/terravo/packs/north.zip").body, "1");
  EXPECT_EQ(validate("z=http://maps.example.com/terravo/packs/north.zip").body, "0");
  EXPECT_EQ(validate("z=https://maps.example.com/packs/north.zip").body, "0");
  EXPECT_EQ(validate("z=" + service_.url("/packs/north.zip")).body, "0");
}

TEST_F(ServiceTest, RequestSizesAreLimited) {
  start();
  // The three oversized parts get different answers: 100 KiB of body gives 413, 10 KiB of path 414
  // and 10 KiB in one header 400.
  EXPECT_EQ(validate("z=" + service_.url("/packs/") + std::string(100 * 1024, 'a')).status, 413);
  EXPECT_EQ(get("/packs/" + std::string(10 * 1024, 'a')).status, 414);
  EXPECT_EQ(get("/packs/north.zip", {"X-Long: " + std::string(10 * 1024, 'a')}).status, 400);
}

// --- Shortcut list and app-info file -------------------------------------------------------

TEST_F(ServiceTest, ShortcutsAreNumberedInTheConfigOrder) {
  // The names are not in alphabetical order, so a service that sorted the keys while reading the
  // config would number them differently and fail.
  service_.write_config(R"({"shortcuts": {"north": "https://m.example/packs/north.trvo",
                                          "Harbour": "https://m.example/packs/h.zip",
                                          "east": "https://m.example/packs/e.zip"}})");
  start();
  HttpReply r = get("/0/assets/shortcuts.json");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "application/json");
  // Compared as exact text, so the order of the keys and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(r.body, R"({"name_0":"north","url_0":"https://m.example/packs/north.trvo",)"
                    R"("name_1":"Harbour","url_1":"https://m.example/packs/h.zip",)"
                    R"("name_2":"east","url_2":"https://m.example/packs/e.zip"})");
}

TEST_F(ServiceTest, NoShortcutsIsTheSingleDefaultKey) {
  // An empty list in the config must give the same answer as no list at all, which a later test
  // checks without a config.
  service_.write_config(R"({"shortcuts": {}})");
  start();
  EXPECT_EQ(get("/0/assets/shortcuts.json").body, R"({"default":""})");
}

TEST_F(ServiceTest, AppInfoComesFromTheConfig) {
  service_.write_config(R"({"app_info": {"releaseID": "3.4.9",
                                         "ios_update_url": "https://apps.example/ios",
                                         "android_update_url": "https://apps.example/android"}})");
  start();
  HttpReply r = get("/0/assets/trInfoV3.json");
  EXPECT_EQ(r.status, 200);
  // The keys are expected in this order and without spaces, since the whole body is compared as
  // text.
  EXPECT_EQ(r.body, R"({"releaseID":"3.4.9","ios_update_url":"https://apps.example/ios",)"
                    R"("android_update_url":"https://apps.example/android"})");
}

TEST_F(ServiceTest, WithoutConfigBothListsAreTheDefaultKey) {
  start();
  EXPECT_EQ(get("/0/assets/trInfoV3.json").body, R"({"default":""})");
  EXPECT_EQ(get("/0/assets/shortcuts.json").body, R"({"default":""})");
}

TEST_F(ServiceTest, HomePageExplainsSettingUpAPack) {
  start();
  HttpReply r = get("/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(r.body.find("Setting up a map pack"), std::string::npos);
  EXPECT_NE(r.body.find(".trvo"), std::string::npos);
  // The home page answers for "/" alone; other unknown paths must not fall back to it.
  EXPECT_EQ(get("/elsewhere").status, 404);
}

struct ConfigCase {
  std::string name;
  std::string json;
  // Text that must appear in what the service prints to stderr; a part of the message is enough.
  std::string complaint;
};

class BadConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(BadConfigTest, RefusesToStart) {
  ServiceFixture service;
  service.write_config(GetParam().json);
  // start() has to report failure here; the message is checked too, so that a service which fails
  // for another reason does not pass.
  EXPECT_FALSE(service.start());
  EXPECT_NE(service.stderr_text().find(GetParam().complaint), std::string::npos)
      << service.stderr_text();
}

// A misspelled key is an error and is not passed over, so a typing mistake cannot silently switch
// a setting off. The complaints name the key or the shortcut at fault, which tells the operator
// where to look.
INSTANTIATE_TEST_SUITE_P(
    Configs, BadConfigTest,
    ::testing::Values(
        ConfigCase{"not_json", "{\"allow_hosts\": [", "not a JSON object"},
        ConfigCase{"unknown_key", R"({"allow_host": []})", "unknown key \"allow_host\""},
        ConfigCase{"hosts_not_a_list", R"({"allow_hosts": "a.example"})", "allow_hosts"},
        ConfigCase{"shortcut_without_link", R"({"shortcuts": {"north": ""}})", "north"},
        ConfigCase{"empty_shortcut_name", R"({"shortcuts": {"": "https://x/y.zip"}})",
                   "empty name"},
        ConfigCase{"unknown_app_info_key", R"({"app_info": {"iOS_URL": "x"}})", "iOS_URL"},
        ConfigCase{"release_not_a_number", R"({"app_info": {"releaseID": "3.x"}})", "releaseID"}),
    case_name);

struct OptionCase {
  std::string name;
  std::vector<std::string> args;
  std::string complaint;
};

class BadOptionTest : public ::testing::TestWithParam<OptionCase> {};

// Uses a bare ServiceFixture and not ServiceTest, because no packs are needed when the service is
// not meant to come up.
TEST_P(BadOptionTest, RefusesToStart) {
  ServiceFixture service;
  EXPECT_FALSE(service.start(GetParam().args));
  EXPECT_NE(service.stderr_text().find(GetParam().complaint), std::string::npos)
      << service.stderr_text();
}

// --fault-status takes a code and a path, so giving just the code counts as a missing value. The
// last two cases have well-formed arguments and fail when the service tries to use them: the
// address belongs to a range reserved for documentation, which a machine should not hold, and the
// log's folder does not exist.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionTest,
    ::testing::Values(
        OptionCase{"unknown_option", {"--verbose"}, "unknown option --verbose"},
        OptionCase{"port_out_of_range", {"--port", "70000"}, "--port takes 0 to 65535"},
        OptionCase{"missing_value", {"--fault-status", "503"}, "--fault-status needs a value"},
        OptionCase{"fault_status_code", {"--fault-status", "99", "/x"}, "200 to 599"},
        OptionCase{"fault_status_path", {"--fault-status", "503", "x"}, "starting with /"},
        OptionCase{"fault_redirect_path", {"--fault-redirect", "x", "/y"}, "starting with /"},
        OptionCase{"fault_redirect_location_with_space",
                   {"--fault-redirect", "/x", "/a b"},
                   "location without spaces or control characters"},
        OptionCase{"too_many_threads", {"--threads", "5000"}, "--threads takes 1 to 400"},
        OptionCase{"public_url_without_scheme",
                   {"--public-url", "maps.example.org"},
                   "--public-url must look like"},
        OptionCase{"public_url_with_query",
                   {"--public-url", "https://m.example/?a=1"},
                   "--public-url must look like"},
        OptionCase{"address_not_local", {"--bind", "192.0.2.1"}, "cannot listen on 192.0.2.1"},
        OptionCase{"log_not_writable", {"--log", "/nonexistent/folder/log"}, "cannot open"}),
    case_name);

TEST(ServiceOptionsTest, SampleConfigIsAccepted) {
  ServiceFixture service;
  // The path is set by the build, so the test reads the real sample file, and a change to the
  // config format that leaves the sample behind fails here.
  std::ifstream sample(TERRAVO_SERVICE_SAMPLE_CONFIG);
  service.write_config(std::string(std::istreambuf_iterator<char>(sample), {}));
  ASSERT_TRUE(service.start()) << service.error();
  HttpReply r = fetch({.url = service.url("/0/assets/shortcuts.json")});
  EXPECT_NE(r.body.find(R"("name_0":"north")"), std::string::npos) << r.body;
}

TEST(ServiceOptionsTest, MissingPacksFolderIsReported) {
  ServiceFixture service;
  // filesystem::remove deletes a folder only while it is empty, so this has to come before any
  // pack is put in.
  std::filesystem::remove(service.packs_dir());
  EXPECT_FALSE(service.start());
  EXPECT_NE(service.stderr_text().find("packs: no such folder"), std::string::npos);
}

// --- Fault modes ---------------------------------------------------------------------------

TEST_F(ServiceTest, DropAfterBytesCutsTheFirstGetOfEachFileOnly) {
  start({"--fault-after-bytes", "4000"});
  HttpReply cut = get("/packs/north.zip");
  // The head had promised 10000 bytes, so curl notices that the connection ended after 4000 and
  // reports a partial file.
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body, north_.substr(0, 4000));
  // The second GET of the same file is not cut, so the client can fetch the remaining 6000 bytes
  // and join the two parts, as a resumed download does.
  HttpReply rest = get("/packs/north.zip", {"Range: bytes=4000-"});
  EXPECT_EQ(rest.code, CURLE_OK);
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(cut.body + rest.body, north_);
  // A link to the same file shares its count; every other file has its own first GET.
  EXPECT_EQ(get("/packs/latest.zip").code, CURLE_OK);
  service_.put_pack("west.zip", pack_bytes(pack_size, 3));
  // The limit counts the body bytes sent and not the position in the file: a range from 1000 would
  // carry 9000 bytes and is cut after 4000. It also uses up this file's one cut, so the next GET
  // is whole.
  EXPECT_EQ(get("/packs/west.zip", {"Range: bytes=1000-"}).body.size(), 4000u);
  EXPECT_EQ(get("/packs/west.zip").code, CURLE_OK);
}

TEST_F(ServiceTest, DropAfterBytesCountsOnlyBodies) {
  start({"--fault-after-bytes", "10"});
  // HEAD, 304 and 416 send no part of the file, so none of them uses up the cut. The plain GET at
  // the end is therefore still the first and stops after 10 bytes.
  std::string etag = fetch({.url = service_.url("/packs/north.zip"), .head = true}).header("etag");
  EXPECT_EQ(get("/packs/north.zip", {"If-None-Match: " + etag}).status, 304);
  EXPECT_EQ(get("/packs/north.zip", {"Range: bytes=20000-"}).status, 416);
  EXPECT_EQ(get("/packs/north.zip").body.size(), 10u);
}

TEST_F(ServiceTest, FaultTimesCutsThatManyGets) {
  // The first two GETs stop after 100 bytes, whether they ask for the whole file or a range, and
  // the third runs to its end.
  start({"--fault-after-bytes", "100", "--fault-times", "2"});
  EXPECT_EQ(get("/packs/north.zip").code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(get("/packs/north.zip", {"Range: bytes=100-"}).code, CURLE_PARTIAL_FILE);
  HttpReply whole = get("/packs/north.zip");
  EXPECT_EQ(whole.code, CURLE_OK);
  EXPECT_EQ(whole.body, north_);
}

TEST_F(ServiceTest, FaultStatusAnswersTheCodeForThatPathOnly) {
  // The option may be given more than once, with one code and path each.
  start({"--fault-status", "503", "/packs/north.zip", "--fault-status", "500",
         "/0/assets/validateURL.php"});
  EXPECT_EQ(get("/packs/north.zip").status, 503);
  // The query is left out of the comparison. The path is compared as requested, not by the file
  // behind it, so latest.zip, a link to the same file, is still served.
  EXPECT_EQ(get("/packs/north.zip?v=7").status, 503);
  EXPECT_EQ(get("/packs/latest.zip").status, 200);
  // The fault also applies to a POST and to a path that is not a file, so clients can be tested
  // against a failing validation service.
  EXPECT_EQ(validate("z=" + service_.url("/packs/north.zip")).status, 500);
  EXPECT_EQ(get("/0/assets/shortcuts.json").status, 200);
}

TEST_F(ServiceTest, FaultRedirectAnswers302ForThatPathOnly) {
  start({"--fault-redirect", "/packs/north.zip", "/packs/group/east.trvo", "--fault-redirect",
         "/packs/old.zip", "file:///etc/passwd"});
  // The fetch does not follow the redirect, which is why the 302 and its Location can be looked at
  // here.
  HttpReply moved = get("/packs/north.zip?v=7");
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(moved.header("location"), "/packs/group/east.trvo");
  // The location is sent as given, whatever its scheme, so that clients can be tested on refusing
  // to follow such a redirect.
  EXPECT_EQ(get("/packs/old.zip").header("location"), "file:///etc/passwd");
  HttpReply other = get("/packs/latest.zip");
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.header("location"), "");
  EXPECT_EQ(other.body, north_);
}

TEST_F(ServiceTest, SlowBytesThrottlesFileBodies) {
  start({"--slow-bytes-per-second", "40000"});
  HttpReply r = get("/packs/north.zip");
  EXPECT_EQ(r.body, north_);
  // 10,000 bytes at 40,000 a second cannot arrive in much under a quarter of a second.
  EXPECT_GE(r.seconds, 0.2);
}

TEST_F(ServiceTest, IgnoreRangesAnswersTheWholeFile) {
  start({"--ignore-ranges"});
  HttpReply r = get("/packs/north.zip", {"Range: bytes=100-199"});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-range"), "");
  // The header that offers ranges has to go too; otherwise the answer would promise what this mode
  // refuses to do.
  EXPECT_EQ(r.header("accept-ranges"), "");
  EXPECT_EQ(r.body, north_);
}

// --- Request log and stopping --------------------------------------------------------------

TEST_F(ServiceTest, LogsOneLinePerRequestInOrder) {
  // Cutting the first GET after 500 bytes gives the log a cut line and, with the range that
  // follows, a partial one.
  start({"--fault-after-bytes", "500"});
  // A line is written just after its answer went out, so under load it can come after the
  // client's next request: each request waits for its own line, so that the log's order is the
  // requests' order.
  auto logged = [&](std::size_t n) {
    ASSERT_EQ(service_.wait_for_log(n, std::chrono::seconds(10)).size(), n);
  };
  get("/packs/north.zip?v=42");
  logged(1);
  get("/packs/north.zip", {"Range: bytes=500-"});
  logged(2);
  validate("z=" + service_.url("/packs/north.zip"));
  logged(3);
  fetch({.url = service_.url("/packs/north.zip"), .head = true});
  logged(4);
  get("/packs/missing.zip");
  logged(5);
  std::vector<std::string> log = service_.request_log();
  ASSERT_EQ(log.size(), 5u);
  // The line starts with the time in UTC to the millisecond and the client's address, and these
  // two patterns hold the parts that change from run to run.
  const std::string when = R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 )";
  const std::string took = R"( \d+\.\dms)";
  // The size logged is what was sent, 500 bytes, not the 10000 that the head announced, and " cut"
  // marks the broken answer.
  EXPECT_TRUE(std::regex_match(
      log[0], std::regex(when + R"(GET /packs/north\.zip\?v=42 200 500)" + took + " cut$")))
      << log[0];
  // The second GET is not cut: from byte 500 on there are 10000 - 500 = 9500 bytes, and the line
  // ends after the time taken.
  EXPECT_TRUE(
      std::regex_match(log[1], std::regex(when + "GET /packs/north.zip 206 9500" + took + "$")))
      << log[1];
  // The verdict "1" is a body of one byte. The "?" at the end of the address is logged as it was
  // sent.
  EXPECT_TRUE(std::regex_match(
      log[2], std::regex(when + R"(POST /0/assets/validateURL\.php\? 200 1)" + took + "$")))
      << log[2];
  // A HEAD logs 0, since the length it announces is not sent.
  EXPECT_TRUE(
      std::regex_match(log[3], std::regex(when + "HEAD /packs/north.zip 200 0" + took + "$")))
      << log[3];
  EXPECT_TRUE(
      std::regex_match(log[4], std::regex(when + "GET /packs/missing.zip 404 10" + took + "$")))
      << log[4];
}

TEST_F(ServiceTest, LogCannotBeSplitByTheClient) {
  start();
  // Sent raw because an HTTP client may refuse or escape control characters in a path, and the
  // service has to receive them as they are.
  raw_request(service_.port(),
              "GET /packs/x\x1b[2J\x7f HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  std::vector<std::string> log = service_.wait_for_log(1);
  ASSERT_EQ(log.size(), 1u);
  // The escape and delete characters are logged as %1B and %7F, so a terminal that shows the log
  // does not act on them. The printable "[2J" between them stays.
  EXPECT_NE(log[0].find("GET /packs/x%1B[2J%7F 404"), std::string::npos) << log[0];
}

TEST_F(ServiceTest, LogUserAgentEndsTheLineWithTheQuotedAgent) {
  start({"--log-user-agent"});
  get("/packs/north.zip", {"User-Agent: Terravo/3.4.8"});
  // Waiting for each line before the next request keeps the log in the order of the requests, so
  // the indexes below point at the right ones.
  ASSERT_EQ(service_.wait_for_log(1).size(), 1u);
  raw_request(service_.port(),
              "GET /packs/x HTTP/1.1\r\nHost: a\r\n"
              "User-Agent: a \"b\"\x1b[2J\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(service_.wait_for_log(2).size(), 2u);
  raw_request(service_.port(), "GET /packs/x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  std::vector<std::string> log = service_.wait_for_log(3);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(std::regex_match(
      log[0], std::regex(R"(.* GET /packs/north\.zip 200 10000 \d+\.\dms ua="Terravo/3\.4\.8"$)")))
      << log[0];
  // Spaces and quotes inside the agent are escaped as %20 and %22, so the quotes around the field
  // are the only ones and the line can still be split at its spaces.
  EXPECT_TRUE(log[1].ends_with(R"( ua="a%20%22b%22%1B[2J")")) << log[1];
  // A request without the header gets "-", so the number of fields is the same on all lines.
  EXPECT_TRUE(log[2].ends_with(R"( ua="-")")) << log[2];
}

TEST_F(ServiceTest, SigtermStopsCleanly) {
  start();
  get("/packs/north.zip");
  // The 0 is the exit status, so the service ended by itself and was not killed by the signal.
  EXPECT_EQ(service_.stop(), 0);
  // A refused connection, and not a timeout or an empty reply, shows that the port is no longer
  // listened on.
  EXPECT_EQ(get("/packs/north.zip").code, CURLE_COULDNT_CONNECT);
}

TEST_F(ServiceTest, SigtermRightAfterTheStartStopsIt) {
  // The signal can arrive before the service has settled after its start, a matter of timing that
  // one try could miss, hence twenty rounds on the same fixture.
  for (int i = 0; i < 20; ++i) {
    start();
    ASSERT_EQ(service_.stop(2s), 0) << "start " << i;
  }
}

TEST_F(ServiceTest, SigtermEndsADownloadInProgress) {
  // At 1000 bytes a second the pack would take about 10 s, so a stop that waited for the download
  // could not meet the two-second bound below.
  start({"--slow-bytes-per-second", "1000"});
  auto download = std::async(std::launch::async, [this] { return get("/packs/north.zip"); });
  // Let the first bytes go out, so the stop meets a body in the middle.
  std::this_thread::sleep_for(300ms);
  auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(service_.stop(3s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  HttpReply r = download.get();
  EXPECT_EQ(r.code, CURLE_PARTIAL_FILE);
  EXPECT_LT(r.body.size(), pack_size);
  // The service has exited by now, so the log is complete and can be read without waiting.
  std::vector<std::string> log = service_.request_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].find("GET /packs/north.zip 200 ") != std::string::npos &&
              log[0].ends_with(" cut"))
      << log[0];
}

TEST_F(ServiceTest, IdleKeptAliveConnectionEndsWithTheStop) {
  start();
  std::string answer;
  // The request asks for no close, so raw_request goes on reading until the service ends the
  // connection. It runs on another thread so that the stop can be sent meanwhile.
  auto idle = std::async(std::launch::async, [this, &answer] {
    answer = raw_request(service_.port(), "GET /packs/group/east.trvo HTTP/1.1\r\nHost: a\r\n\r\n");
  });
  std::this_thread::sleep_for(200ms);
  // The connection may sit out its two seconds of keep-alive, no longer.
  EXPECT_EQ(service_.stop(3s), 0);
  // Waits for the other thread to finish, after which `answer` can be read here without a data
  // race.
  idle.get();
  EXPECT_NE(answer.find("descriptor"), std::string::npos);
}

}  // namespace
