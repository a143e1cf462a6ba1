/*
 * Tests the query-string helpers. SplitQuery splits a raw query into ordered name and value pairs,
 * and FindParam looks one up. DecodeQueryValue unescapes a value given in %u, UTF-8 or GBK form,
 * while HanOnly and IsGbkHan narrow the result to Han characters that GBK can carry. ParseUnsigned
 * reads plain decimals. The name rows chain decoding and filtering in that order, so each expected
 * value is what the composer would receive.
 */
#include "service/server/query.h"

#include <gtest/gtest.h>

#include "service/server/unicode.h"

namespace cangtou::poemsvc {
namespace {

// How the name of one request ends up: the Han characters the composer gets,
// or nullopt for a malformed escape.
struct NameRow {
  const char* what;
  std::string escaped;
  // Nullopt here means DecodeQueryValue itself must reject the escape.
  std::optional<std::u32string> han;
};

TEST(DecodeQueryValue, NamesInEveryForm) {
  const NameRow rows[] = {
      {"the program's script escape", "%u5F20%u4E09%20", U"张三"},
      {"script escape, lower-case hex", "%u5f20%u4e09", U"张三"},
      {"browser form, UTF-8", "%E5%BC%A0%E4%B8%89", U"张三"},
      {"browser form, GBK", "%D5%C5%C8%FD", U"张三"},
      {"GBK bytes that are no UTF-8, with a plus", "%D5%C5+%C8%FD", U"张三"},
      {"raw UTF-8 bytes", "\xE5\xBC\xA0", U"张"},
      {"plus as space between", "%u5F20+%u4E09", U"张三"},
      {"blanks around are trimmed", "%20%20%u5F20%u3000%20", U"张"},
      {"traditional form kept for the composer", "%u5F35", U"張"},
      {"letters, digits and punctuation dropped", "%u5F20A1%uFF0C.%u4E09", U"张三"},
      {"Latin-1 escape beside %u", "%u5F20%E9", U"张"},
      {"no Han: Li Na", "Li%20Na%20", U""},
      {"empty name", "%20", U""},
      {"nothing at all", "", U""},
      {"outside GBK: U+20000 as a surrogate pair", "%uD840%uDC00%u5F20", U"张"},
      {"unpaired surrogate", "%uD800%u5F20", U"张"},
      {"zero byte in a GBK name", "%00%D5%C5", U"张"},
      {"malformed: lone percent", "%u5F20%", std::nullopt},
      {"malformed: percent at the end", "abc%2", std::nullopt},
      {"malformed: not hex", "%G1", std::nullopt},
      {"malformed: short %u", "%u5F2", std::nullopt},
      {"malformed: %u with a bad digit", "%u5F2X", std::nullopt},
      {"malformed: raw byte beside %u", "%u5F20\xD5\xC5", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto decoded = DecodeQueryValue(row.escaped);
    // Decoding must fail exactly on the rows that expect nullopt; the filtered text is compared
    // only when decoding succeeds.
    ASSERT_EQ(decoded.has_value(), row.han.has_value());
    if (decoded) {
      // HanOnly runs on the decoded value, so rows with letters, digits or blanks expect only the
      // Han characters that remain.
      EXPECT_EQ(ToUtf8(HanOnly(*decoded)), ToUtf8(*row.han));
    }
  }
}

TEST(DecodeQueryValue, KeepsEverythingUntilTheHanFilter) {
  // The decoder keeps non-Han characters and turns both %20 and + into spaces, leaving all
  // dropping to the Han filter.
  EXPECT_EQ(DecodeQueryValue("Li%20Na+%u5F20"), U"Li Na 张");
  EXPECT_EQ(DecodeQueryValue("a%2Bb"), U"a+b");  // an escaped plus stays a plus
}

TEST(IsGbkHan, OnlyHanThatGbkCanCarry) {
  const struct {
    char32_t c;
    bool han;
  } rows[] = {{U'张', true},
              {U'張', true},
              {U'〇', false},
              {U'A', false},
              {U'，', false},
              {U'　', false},
              {U'\u4DB5', false} /* Ext A, not in GBK */,
              {U'\U00020000', false},
              {U'\uF92C', true} /* compatibility ideograph in GBK */};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<unsigned>(row.c));
    EXPECT_EQ(IsGbkHan(row.c), row.han);
  }
}

TEST(SplitQuery, ParamsInOrderAndFirstOneWins) {
  // Seven segments yield six params, because the empty segment between && produces none; the bare
  // flag becomes index 2.
  const auto params = SplitQuery("w=%u5F20%20&num=7&&flag&n%61me=x&num=5&empty=");
  ASSERT_EQ(params.size(), 6u);
  EXPECT_EQ(params[0].name, "w");
  EXPECT_EQ(params[0].value, "%u5F20%20");  // values stay escaped for the name decoding
  EXPECT_EQ(params[2].name, "flag");
  EXPECT_EQ(params[2].value, "");
  EXPECT_EQ(params[3].name, "name");  // names are percent-decoded
  // The first num wins: 7, not the later 5.
  EXPECT_EQ(FindParam(params, "num"), "7");
  // A present but empty value is an empty string, unlike an absent name, which gives nullopt.
  EXPECT_EQ(FindParam(params, "empty"), "");
  EXPECT_FALSE(FindParam(params, "type").has_value());
  EXPECT_TRUE(SplitQuery("").empty());
}

TEST(ParseUnsigned, DecimalsOnly) {
  EXPECT_EQ(ParseUnsigned("0"), 0u);
  EXPECT_EQ(ParseUnsigned("007"), 7u);
  // The largest 64-bit value is accepted; one more overflows and is rejected below.
  EXPECT_EQ(ParseUnsigned("18446744073709551615"), 18446744073709551615ull);
  // Signs, fractions, trailing letters and leading blanks all make the whole string invalid.
  for (const char* bad :
       {"", "-1", "+1", "1.5", "12a", " 1", "18446744073709551616", "99999999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseUnsigned(bad).has_value());
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
