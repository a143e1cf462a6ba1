#include "poem/script_escape.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

TEST(ScriptEscape, EscapesLikeEcmaScriptEscapeOverUtf16Units) {
  struct Case {
    Text name;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"张三"_gbk, "%u5F20%u4E09"},
      {"Li Na", "Li%20Na"},
      {"@*_+-./", "@*_+-./"},
      {"AZaz09", "AZaz09"},
      // Typed exactly: no script literal rules, so nothing is lost or read as code.
      {"O'Brien", "O%27Brien"},
      {"a\\b", "a%5Cb"},
      {"a\\nb", "a%5Cnb"},
      {"\\", "%5C"},
      // Other ASCII, controls and Latin-1 code units take two digits.
      {"~!#$%&()=,;:?\"<>", "%7E%21%23%24%25%26%28%29%3D%2C%3B%3A%3F%22%3C%3E"},
      {"a\tb", "a%09b"},
      {"é"_gbk, "%E9"},
      // Full-width punctuation and mixed text, upper-case hex.
      {"张，A"_gbk, "%u5F20%uFF0CA"},
      {"龍"_gbk, "%u9F8D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GbkToUtf8String(c.name));
    EXPECT_EQ(ScriptEscape(c.name), Text(c.expected));
  }
}

}  // namespace
}  // namespace cangtou
