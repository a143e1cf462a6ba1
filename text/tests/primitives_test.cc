/*
 * Tests the byte-level primitives on GBK texts, where a byte of 0x80 or above starts a two-byte
 * character whose second byte may look like ASCII. Positions count from 1, not-found is -1, and
 * lengths are clamped to the text. Searches and replacements only match where a character begins,
 * so a sought text never matches inside or across a two-byte character. Each table shows whether a
 * function drops or keeps a lone first byte at the end.
 */
#include "text/primitives.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

// Shows texts as hex in failure messages, since they are GBK.
std::string Hex(const Text& t) {
  std::string out;
  // Room for two hex digits, a space and the terminating zero.
  char buf[4];
  for (unsigned char c : t.view()) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TEST(Slicing, CutsByBytesAndClampsRanges) {
  const Text name = "姓名"_gbk;
  // Cuts by bytes, so three bytes of a two-character text end in half a character.
  EXPECT_EQ(TextLeft(name, 3), Text(name.view().substr(0, 3)));  // ends with a lone first byte
  EXPECT_EQ(TextRight(name, 1), Text(name.view().substr(3, 1)));
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextLeft("abc", 9), "abc");
  EXPECT_EQ(TextRight("abc", -1), "");
  EXPECT_EQ(TextRight("abc", 5), "abc");
  // For TextMid, unlike FindText, a start of 0 gives an empty text. A length running past the end
  // is clamped: from 3, a length of 5 gives "c".
  EXPECT_EQ(TextMid("abc", 0, 2), "");
  EXPECT_EQ(TextMid("abc", 3, 5), "c");
  EXPECT_EQ(TextMid("abc", 4, 1), "");
  EXPECT_EQ(TextMid("abc", 2, 0), "");
  EXPECT_EQ(TextMid("abc", 2, 1), "b");
}

TEST(Slicing, ByteCodesAndSmallBuilders) {
  // The byte is returned as a signed char, so a high first byte is negative. The position defaults
  // to 1, and positions outside the text give 0.
  EXPECT_EQ(ByteCodeAt("中"_gbk), -42);
  EXPECT_EQ(ByteCodeAt("a", 2), 0);
  EXPECT_EQ(ByteCodeAt("a", 0), 0);
  EXPECT_EQ(ByteCodeAt("ab", 2), 'b');
  // Code 0 gives an empty text rather than a zero byte. A high code gives a single byte.
  EXPECT_EQ(CharText(0), "");
  EXPECT_EQ(CharText(65), "A");
  EXPECT_EQ(CharText(0xD6).size(), 1u);
  EXPECT_EQ(SpacesText(3), "   ");
  EXPECT_EQ(SpacesText(-2), "");
}

struct FindCase {
  const char* name;
  Text t, sought;
  int start;
  bool ignoreCase;
  int expected;
};

TEST(FindText, Table) {
  const Text zhongwen = "中文"_gbk;  // D6 D0 CE C4
  const Text xing = "形"_gbk;        // D0 CE
  // An empty sought text gives 1 whenever the start lies inside the text, and -1 otherwise. A
  // start inside a character scans from that byte. In "中文", 形's bytes sit across the character
  // boundary, so they are found from start 2 but not from start 1. Folding also applies to second
  // bytes here.
  const FindCase cases[] = {
      {"from start", "abcabc", "bc", 1, false, 2},
      {"from 3", "abcabc", "bc", 3, false, 5},
      {"start 0 is the first byte", "abcabc", "a", 0, false, 1},
      {"negative start", "abc", "c", -4, false, 3},
      {"empty sought", "abc", "", 1, false, 1},
      {"empty sought, start beyond", "abc", "", 9, false, -1},
      {"empty sought, start inside", "abc", "", 2, false, 1},
      {"empty text", "", "", 1, false, -1},
      {"folded", "ABC", "b", 1, true, 2},
      {"not folded", "ABC", "b", 1, false, -1},
      {"no match across characters", zhongwen, xing, 1, false, -1},
      {"aligned from second byte", zhongwen, xing, 2, false, 2},
      {"chinese found", "甲乙丙"_gbk, "丙"_gbk, 1, false, 5},
      {"sought longer than text", "ab", "abc", 1, false, -1},
      {"lone one-byte sought at end", Text("a\xD6"), Text("\xD6"), 1, false, 2},
      {"folding touches second bytes", Text("\xB0\x61"), Text("\xB0\x41"), 1, true, 1},
      {"long ascii run then match", Text(std::string(100, 'x') + "yz"), "yz", 1, false, 101},
      {"long chinese run then ascii", Text(std::string(40, '\xB0') + "ab"), "ab", 1, false, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindText(c.t, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

TEST(FindText, SkipsMatchesThatStartOnASecondByte) {
  // 0xB0 0x41 is one character: the 'A' inside it is no match, the one after is.
  const Text t(
      "\xB0"
      "AxA");
  // The "A" at byte 2 is the second byte of a character, so the first match is at 4.
  EXPECT_EQ(FindText(t, "A"), 4);
  EXPECT_EQ(FindLastText(t, "A"), 4);
  // Long blocks of two-byte characters with ASCII second bytes.
  std::string s;
  for (int i = 0; i < 50; ++i) s += "\xB0\x41";
  s += "A";
  EXPECT_EQ(FindText(Text(s), "A"), 101);
}

TEST(FindLastText, Table) {
  EXPECT_EQ(FindLastText("abcabc", "abc"), 4);
  // A match must end before the start position. With start 6 only the first "abc" fits, and with
  // start 1 or 0 nothing does.
  EXPECT_EQ(FindLastText("abcabc", "abc", 6), 1);
  EXPECT_EQ(FindLastText("abcabc", "abc", 7), 4);
  EXPECT_EQ(FindLastText("abcabc", "abc", 1), -1);
  EXPECT_EQ(FindLastText("abcabc", "abc", 0), -1);
  EXPECT_EQ(FindLastText("abcabc", "", 1), -1);
  EXPECT_EQ(FindLastText("abcabc", ""), 1);
  EXPECT_EQ(FindLastText("ABCabc", "abc", std::nullopt, true), 4);
  EXPECT_EQ(FindLastText("ABCxyz", "abc", std::nullopt, true), 1);
  // The scan moves one byte at a time, so overlapping matches count and the last one starts at 3.
  EXPECT_EQ(FindLastText("aaaa", "aa"), 3);
  EXPECT_EQ(FindLastText("中文"_gbk, "形"_gbk), -1);
}

struct ReplaceCase {
  const char* name;
  Text t, sought, replacement;
  ReplaceOptions options;
  Text expected;
};

TEST(ReplaceText, Table) {
  // Matches are replaced left to right without overlap, and a replacement is never rescanned. A
  // negative count means all, and 0 means none. Bytes before start are copied unchanged. A
  // one-byte sought text scans up to the lone last byte and drops it. A longer sought text stops
  // scanning earlier, so the byte is copied with the rest. Once count is reached, the tail is
  // copied as it is.
  const ReplaceCase cases[] = {
      {"folds by default", "aAa", "a", "x", {}, "xxx"},
      {"match case", "aAa", "a", "x", {.matchCase = true}, "xAx"},
      {"count 1", "aAa", "a", "x", {.count = 1, .matchCase = true}, "xAa"},
      {"start 2", "aAa", "a", "x", {.start = 2, .matchCase = true}, "aAx"},
      {"count 0", "aAa", "a", "x", {.count = 0}, "aAa"},
      {"negative count is all", "aaa", "a", "b", {.count = -3}, "bbb"},
      {"no cascade", "aa", "a", "aa", {}, "aaaa"},
      {"no overlap", "aaa", "aa", "b", {}, "ba"},
      {"deletion", "a-b-c", "-", "", {}, "abc"},
      {"empty text", "", "a", "b", {}, ""},
      {"empty sought", "abc", "", "b", {}, "abc"},
      {"start beyond end", "abc", "c", "x", {.start = 4}, "abc"},
      {"chinese", "张三张"_gbk, "张"_gbk, "李"_gbk, {}, "李三李"_gbk},
      {"no match across characters", "中文"_gbk, "形"_gbk, "x", {}, "中文"_gbk},
      {"lone first byte dropped with a one-byte sought", Text("ab\xD6"), "a", "x", {}, "xb"},
      {"lone first byte kept with a longer sought", Text("ab\xD6"), "ab", "x", {}, Text("x\xD6")},
      {"lone first byte kept after the last counted replacement",
       Text("ab\xD6"),
       "a",
       "x",
       {.count = 1},
       Text("xb\xD6")},
      {"full-width comma gets a line break",
       "春，秋。"_gbk,
       "，"_gbk,
       "，\r\n"_gbk,
       {},
       "春，\r\n秋。"_gbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Text got = ReplaceText(c.t, c.sought, c.replacement, c.options);
    EXPECT_EQ(got, c.expected) << Hex(got) << " vs " << Hex(c.expected);
  }
}

TEST(SplitText, Table) {
  struct Case {
    Text t, sep;
    std::optional<int> max;
    TextArray expected;
  };
  // A trailing separator adds no empty piece, but a leading one does. An empty separator returns
  // the whole text. A maximum caps the number of pieces, and 0 or below gives none.
  const Case cases[] = {
      {"a,,b", ",", {}, {"a", "", "b"}},
      {"a,b,", ",", {}, {"a", "b"}},
      {"", ",", {}, {}},
      {",", ",", {}, {""}},
      {",a", ",", {}, {"", "a"}},
      {"abc", "x", {}, {"abc"}},
      {"abc", "", {}, {"abc"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"a,b,c", ",", 0, {}},
      {"a,b,c", ",", -1, {}},
      {"a,b", ",", 5, {"a", "b"}},
      {"a\r\nb\r\n", "\r\n", {}, {"a", "b"}},
      {"春，\r\n\r\n秋。\r\n"_gbk, "\r\n", {}, {"春，"_gbk, "", "秋。"_gbk}},
      {Text("a,\xD6"), ",", {}, {"a", Text("\xD6")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.t));
    EXPECT_EQ(SplitText(c.t, c.sep, c.max), c.expected);
  }
  // The default separator is the comma.
  EXPECT_EQ(SplitText("x,y"), (TextArray{"x", "y"}));
}

TEST(TrimBlanks, Table) {
  // Only ASCII spaces and the full-width space are trimmed, from both ends. Tabs and CR LF stay.
  const std::pair<Text, Text> cases[] = {
      {"　 ab 　"_gbk, "ab"},
      {"\tab ", "\tab"},
      {"   ", ""},
      {"　　"_gbk, ""},
      {"", ""},
      {" a b ", "a b"},
      {Text("ab \xD6"), "ab "},  // lone first byte dropped, blank before it kept
      {"\r\nx\r\n", "\r\nx\r\n"},
      {" 张三 "_gbk, "张三"_gbk},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(Hex(in));
    EXPECT_EQ(TrimBlanks(in), out);
  }
}

TEST(CaseAndOrder, ToUpperAscii) {
  EXPECT_EQ(ToUpperAscii("abZ1"), "ABZ1");
  // Only single-byte characters are raised. The second byte of a two-byte character and a lone
  // first byte are left as they are.
  EXPECT_EQ(ToUpperAscii(Text("\xB0\x61"
                              "a")),
            Text("\xB0\x61"
                 "A"));  // second byte untouched
  EXPECT_EQ(ToUpperAscii(Text("a\xD6")), Text("A\xD6"));
}

TEST(CaseAndOrder, CompareText) {
  // Returns -1, 0 or 1 by unsigned byte order. A shorter text that is a prefix sorts first.
  EXPECT_EQ(CompareText("abc", "abc"), 0);
  EXPECT_EQ(CompareText("ab", "abc"), -1);
  EXPECT_EQ(CompareText("abc", "ab"), 1);
  EXPECT_EQ(CompareText("A", "a"), -1);
  EXPECT_EQ(CompareText("", ""), 0);
  EXPECT_EQ(CompareText("张"_gbk, "a"), 1);
  EXPECT_EQ(CompareText(Text("a\xD6"), "a"), 0);   // a lone first byte counts as the end
  EXPECT_EQ(CompareText("啊"_gbk, "张"_gbk), -1);  // B0A1 < D5C5
}

TEST(Bytes, Operations) {
  const Bytes abc = TextToBytes("abc");
  // Unlike TextMid, a start of 0 here still begins at the first byte.
  EXPECT_EQ(BytesMid(abc, 0, 2), TextToBytes("ab"));
  EXPECT_EQ(BytesMid(abc, 4, 2), Bytes());
  EXPECT_EQ(BytesMid(abc, 2, -1), Bytes());
  EXPECT_EQ(BytesMid(abc, 2, 9), TextToBytes("bc"));
  // Conversion to text stops at the first zero byte.
  EXPECT_EQ(BytesToText(Bytes(std::string("a\0b", 3))), "a");
  EXPECT_EQ(BytesToText(Bytes()), "");
  EXPECT_EQ(ZeroBytes(3).size(), 3u);
  EXPECT_EQ(ZeroBytes(3).view(), std::string_view("\0\0\0", 3));
  EXPECT_EQ(ZeroBytes(-1), Bytes());
  EXPECT_EQ(BytesLength(abc + ZeroBytes(2)), 5);
  EXPECT_EQ(TextToBytes(""), Bytes());
}

}  // namespace
}  // namespace cangtou
