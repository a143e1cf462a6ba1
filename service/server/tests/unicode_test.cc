#include "service/server/unicode.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

TEST(Utf8, RoundTripsEveryLength) {
  const std::u32string s = U"Aé张𠀀";  // 1, 2, 3 and 4 bytes
  const std::string utf8 = ToUtf8(s);
  EXPECT_EQ(utf8, "A\xC3\xA9\xE5\xBC\xA0\xF0\xA0\x80\x80");
  EXPECT_EQ(FromUtf8(utf8), s);
}

TEST(Utf8, StrictDecodingRejectsWhatIsNotUtf8) {
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"GBK 张", "\xD5\xC5"},
      {"cut off", "\xE5\xBC"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"lone continuation", "\x80"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(FromUtf8(row.bytes).has_value());
    EXPECT_NE(FromUtf8Lenient(row.bytes).find(U'\uFFFD'), std::u32string::npos);
  }
}

TEST(Utf8, EncodingReplacesWhatIsNoCharacter) {
  EXPECT_EQ(ToUtf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(std::u32string(1, char32_t{0x110000})), "\xEF\xBF\xBD");
}

// The table behind ToGbk must give what iconv gives, for every character of
// the basic plane (asked twice: once filling the table, once reading it) and
// beyond it.
TEST(ToGbk, AgreesWithTheCodecEverywhere) {
  for (int pass = 0; pass < 2; ++pass) {
    for (char32_t c = 1; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string utf8 = ToUtf8(std::u32string(1, c));
      ASSERT_EQ(ToGbk(utf8), Utf8ToGbk(utf8).str()) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  const std::string mixed = "ab张\xF0\xA0\x80\x80,，€";
  EXPECT_EQ(ToGbk(mixed), Utf8ToGbk(mixed).str());
  EXPECT_EQ(ToGbk("a\xFF" "b\xE5\xBC"), "a?b??");  // each invalid byte a "?"
}

TEST(HasTwoByteGbk, OnlyTwoByteCodes) {
  EXPECT_TRUE(HasTwoByteGbk(U'张'));
  EXPECT_TRUE(HasTwoByteGbk(U'，'));
  EXPECT_FALSE(HasTwoByteGbk(U'a'));
  EXPECT_FALSE(HasTwoByteGbk(U'\u4DB5'));      // four bytes in GB18030
  EXPECT_FALSE(HasTwoByteGbk(U'\U00020000'));  // beyond the basic plane
}

}  // namespace
}  // namespace cangtou::poemsvc
