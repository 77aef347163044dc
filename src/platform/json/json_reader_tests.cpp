/*
 * Pins down what the flat JSON reader accepts and how it turns values into text. Accepted objects
 * are compared with the expected map, the depth and size limits are tried on both sides of their
 * edge, and a table of malformed texts must each give no result.
 */
#include <gtest/gtest.h>

#include "platform/json_reader.h"

namespace {

using Flat = std::map<std::string, std::string>;

// The object is the first level and the arrays are the rest, so nested(3) is {"a":[[]]}. `depth`
// must be at least 1, or the string length wraps around.
std::string nested(int depth) {
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(JsonReader, ReadsAShortcutList) {
  auto m = json_read_flat_object(
      R"({"name_0":"north","url_0":"https://example.org/north.trvo","name_1":"","url_1":"x"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (Flat{{"name_0", "north"},
                      {"url_0", "https://example.org/north.trvo"},
                      {"name_1", ""},
                      {"url_1", "x"}}));
}

TEST(JsonReader, ReadsTheAppInfoFile) {
  auto m = json_read_flat_object(
      "{\n  \"ios_update_url\": \"https://apps.example/ios\",\n"
      "  \"android_update_url\": \"https://apps.example/android\",\n"
      "  \"releaseID\": \"3.4.9\"\n}\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("releaseID"), "3.4.9");
  EXPECT_EQ(m->at("android_update_url"), "https://apps.example/android");
}

TEST(JsonReader, GivesEveryValueAsText) {
  auto m = json_read_flat_object(
      R"({"int":348,"neg":-1,"half":0.5,"big":-1e20,"yes":true,"no":false,"none":null,)"
      R"("list":[1, "a"],"obj":{"k": {}},"esc":"\u00e9\n","default":"x","default":"last"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (Flat{{"int", "348"},
                      {"neg", "-1"},
                      {"half", "0.5"},
                      {"big", "-1e+20"},
                      {"yes", "true"},
                      {"no", "false"},
                      {"none", ""},
                      {"list", R"([1,"a"])"},
                      {"obj", R"({"k":{}})"},
                      {"esc", "\xC3\xA9\n"},
                      {"default", "last"}}));
}

// The default limit is inclusive: 32 levels pass and the 33rd is refused. Even an empty array
// counts as a level, as the limit of 1 shows.
TEST(JsonReader, TakesNestingUpToItsDepthLimit) {
  EXPECT_TRUE(json_read_flat_object(nested(32)));
  EXPECT_FALSE(json_read_flat_object(nested(33)));
  JsonLimits shallow;
  shallow.max_depth = 1;
  EXPECT_TRUE(json_read_flat_object(R"({"a":1})", shallow));
  EXPECT_FALSE(json_read_flat_object(R"({"a":[]})", shallow));
}

TEST(JsonReader, TakesTextUpToItsSizeLimit) {
  JsonLimits small;
  small.max_bytes = 16;
  // Six bytes before the digits, eight digits and two bytes after them make exactly the limit; one
  // more digit goes over.
  EXPECT_TRUE(json_read_flat_object(R"({"k":"12345678"})", small));  // 16 bytes
  EXPECT_FALSE(json_read_flat_object(R"({"k":"123456789"})", small));
  // 4 MiB of x plus 8 bytes of JSON around it is over the default size limit.
  std::string big = "{\"k\":\"" + std::string(4u << 20, 'x') + "\"}";
  EXPECT_FALSE(json_read_flat_object(big));
}

struct Malformed {
  const char* name;
  std::string text;
};

// googletest prints a parameter with this operator, so a failure shows the case name instead of
// the text, which is 100000 characters long in DeepArrays.
std::ostream& operator<<(std::ostream& os, const Malformed& m) { return os << m.name; }

class JsonReaderRefuses : public ::testing::TestWithParam<Malformed> {};

TEST_P(JsonReaderRefuses, TextThatIsNoJsonObject) {
  EXPECT_FALSE(json_read_flat_object(GetParam().text));
}

// Array, Number, String and Null are valid JSON but not objects; DeepArrays and DeepObjects go
// past the default depth, and the rest are not valid JSON. Strings with quotes, control bytes or
// invalid UTF-8 are written as escapes so that the exact bytes reach the reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderRefuses,
    ::testing::Values(
        Malformed{"Empty", ""}, Malformed{"Spaces", "  \n"}, Malformed{"Array", "[1,2]"},
        Malformed{"Number", "-1"}, Malformed{"String", "\"0\""}, Malformed{"Null", "null"},
        Malformed{"Html", "<html>404</html>"}, Malformed{"Unclosed", "{\"a\":1"},
        Malformed{"MissingValue", "{\"a\":}"}, Malformed{"TrailingComma", "{\"a\":1,}"},
        Malformed{"SingleQuotes", "{'a':1}"}, Malformed{"BareKey", "{a:1}"},
        Malformed{"TrailingText", "{\"a\":1} x"}, Malformed{"TwoObjects", "{}{}"},
        Malformed{"Comment", "{\"a\":1 /* note */}"},
        Malformed{"InvalidUtf8", "{\"a\":\"\xC3\x28\"}"},
        Malformed{"LoneSurrogate", R"({"a":"\ud800"})"},
        Malformed{"ControlCharacterInString", "{\"a\":\"x\ty\"}"},
        Malformed{"NulInside", std::string("{\"a\":\"x\0\"}", 9)},
        Malformed{"NumberWithLeadingZero", "{\"a\":012}"},
        Malformed{"DeepArrays", std::string(100000, '[')}, Malformed{"DeepObjects", nested(40)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
