/*
 * Compares text_units::is_emoji with a table of single units in UTF-8, where the two hearts differ
 * just in the trailing bytes EF B8 8F that ask for a picture.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/text_units.h"

namespace {

struct EmojiCase {
  const char* name;
  std::string unit;
  bool emoji;
};

// GoogleTest picks this up by argument type; without it a failure would list the struct as raw
// bytes.
[[maybe_unused]] void PrintTo(const EmojiCase& c, std::ostream* os) { *os << c.name; }

class EmojiUnits : public ::testing::TestWithParam<EmojiCase> {};

// The notes editor draws an emoji as a colour picture measured by its width, and everything else
// as text.
TEST_P(EmojiUnits, TellColourPicturesFromText) {
  EXPECT_EQ(text_units::is_emoji(GetParam().unit), GetParam().emoji);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmojiUnits,
    ::testing::Values(EmojiCase{"Face", "\xF0\x9F\x98\x80", true},
                      EmojiCase{"Flag", "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7", true},
                      EmojiCase{"ThumbWithSkinTone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true},
                      EmojiCase{"HeartAskingForEmoji", "\xE2\x9D\xA4\xEF\xB8\x8F", true},
                      EmojiCase{"PlainHeart", "\xE2\x9D\xA4", false},
                      EmojiCase{"CopyrightSign", "\xC2\xA9", false},
                      EmojiCase{"Pilcrow", "\xC2\xB6", false}, EmojiCase{"Letter", "a", false},
                      EmojiCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<EmojiCase>& param_info) {
      // GoogleTest needs these suffixes unique and free of spaces and dashes.
      return std::string(param_info.param.name);
    });

}  // namespace
