/*
 * Checks the choice of route, the origins it compares and the encoding it appends against literal
 * expected texts. The first two tests loop over tables and print the link with a failure, so a new
 * case needs just a row.
 */
#include <gtest/gtest.h>

#include "page_route.h"

namespace {

TEST(PageRoute, SameOriginGoesStraightOtherOriginsThroughTheProxy) {
  const std::string page = "http://127.0.0.1:8080";
  struct Case {
    std::string url, expected;
  } cases[] = {
      {"http://127.0.0.1:8080/0/assets/shortcuts.json",
       "http://127.0.0.1:8080/0/assets/shortcuts.json"},
      {"HTTP://127.0.0.1:8080/p.zip", "HTTP://127.0.0.1:8080/p.zip"},
      {"http://127.0.0.1:8081/p.zip", page + "/0/fetch?url=http%3A%2F%2F127.0.0.1%3A8081%2Fp.zip"},
      {"https://127.0.0.1:8080/p.zip",
       page + "/0/fetch?url=https%3A%2F%2F127.0.0.1%3A8080%2Fp.zip"},
      {"http://localhost:8080/a?b=c d",
       page + "/0/fetch?url=http%3A%2F%2Flocalhost%3A8080%2Fa%3Fb%3Dc%20d"},
      // Not a web link: left as it is, for the client to refuse.
      {"ftp://127.0.0.1/p.zip", "ftp://127.0.0.1/p.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(http::route_from_page(c.url, page), c.expected) << c.url;
  EXPECT_EQ(http::route_from_page("http://other:1/x", ""), "http://other:1/x");
}

TEST(PageRoute, OriginsCompareWithoutCaseCredentialsOrDefaultPort) {
  struct Case {
    std::string url, origin;
  } cases[] = {
      {"http://Example.ORG/a/b", "http://example.org"},
      {"http://example.org:80/", "http://example.org"},
      {"https://example.org:443?x", "https://example.org"},
      {"https://example.org:8443#f", "https://example.org:8443"},
      {"http://user:pw@example.org:81/x", "http://example.org:81"},
      {"http://[::1]:8080/x", "http://[::1]:8080"},
      {"http://[::1]/x", "http://[::1]"},
      {"http:///x", ""},
      {"file:///etc/passwd", ""},
      {"no link", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(http::origin_of(c.url), c.origin) << c.url;
}

TEST(PageRoute, PercentEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_EQ(http::percent_encode("a b&c"), "a%20b%26c");
  EXPECT_EQ(http::percent_encode("Az09-._~"), "Az09-._~");
  // A two-byte UTF-8 character is encoded byte by byte, and "+" and "%" are escaped too, so
  // decoding the query value once gives back the same link.
  EXPECT_EQ(http::percent_encode("\xC3\xA9/+%"), "%C3%A9%2F%2B%25");
}

}  // namespace
