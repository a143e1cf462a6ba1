#include "text/ascii.h"

#include <gtest/gtest.h>

namespace cangtou {
namespace {

// Letter case: only 'A'..'Z' and 'a'..'z' move. The bytes beside them ('@',
// '[', '`', '{') and bytes above 0x7F, such as a UTF-8 'É' (C3 89) or 0xC1
// (which is 'A' with the high bit set), stay as they are.
TEST(Ascii, LetterCase) {
  struct Case {
    std::string_view in, lower;
  };
  const Case cases[] = {
      {"", ""},
      {"Content-Type", "content-type"},
      {"@AZ[`az{", "@az[`az{"},
      {"\xC3\x89T\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {"\xC1\xDA", "\xC1\xDA"},
      {"HTTPS://Example.ORG:443", "https://example.org:443"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToLowerAscii(c.in), c.lower);
    EXPECT_TRUE(EqualsIgnoringAsciiCase(c.in, c.lower));
  }
  EXPECT_EQ(ToUpperAscii('a'), 'A');
  EXPECT_EQ(ToUpperAscii('z'), 'Z');
  EXPECT_EQ(ToUpperAscii('{'), '{');
  EXPECT_EQ(ToUpperAscii('\xE1'), '\xE1');
}

TEST(Ascii, EqualsIgnoringCaseComparesEveryByte) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"chunked", "CHUNKED", true},
      {"", "", true},
      {"chunked", "chunked ", false},  // lengths differ
      {"chunked", "chunkee", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit, but are not letters
      {"[", "{", false},
      {"\xC1", "\xE1", false},  // nor are bytes above 0x7F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
}

TEST(Ascii, TrimTakesBlanksFromBothEndsOnly) {
  struct Case {
    std::string_view in, blanks, out;
  };
  const Case cases[] = {
      {" \tgzip, br \t", " \t", "gzip, br"},
      {"gzip", " \t", "gzip"},
      {"", " \t", ""},
      {" \t \t", " \t", ""},
      {"a \t b", " \t", "a \t b"},                // blanks inside stay
      {"\r\nvalue\r\n", " \t", "\r\nvalue\r\n"},  // a line break is not HTTP white space
      {"\t value \t", " ", "\t value \t"},        // only the blanks asked for
      {"  value  ", " ", "value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TrimAscii(c.in, c.blanks), c.out);
  }
  EXPECT_EQ(TrimAscii("\t x\t"), "x");  // space and tab by default
}

TEST(Ascii, IsAsciiAsksForEveryByteBelow0x80) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii(std::string_view("a\0\x7F", 3)));
  EXPECT_FALSE(IsAscii("a\x80"));
  EXPECT_FALSE(IsAscii("\xD5\xC5"));  // 张 in GBK
}

}  // namespace
}  // namespace cangtou
