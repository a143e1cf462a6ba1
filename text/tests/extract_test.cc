/*
 * Tests for ExtractBetweenAll, ExtractFirstBetween and ReplaceMany. ExtractBetweenAll cuts out
 * every piece that lies between a start marker and an end marker and puts the pieces in a
 * TextArray, replacing what the array held. ExtractFirstBetween is held to the same table of
 * cases, so the two functions must agree on nesting, length limits, decorations and start
 * positions. Further tests cover case folding, the pump hook that runs once per piece, and the
 * byte budget that stops overlapping pieces from growing without bound. ReplaceMany applies up to
 * five find-and-replace pairs, one after another.
 */
#include "text/extract.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/codec.h"
#include "text/events.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

// Reset to zero before each use, because the hook installed below increments it from a lambda with
// no captures.
int gPumps = 0;

// One table row. The expected pieces are listed in order, and their count is also the expected
// return value.
struct ExtractCase {
  const char* name;
  Text text;
  ExtractOptions options;
  TextArray expected;
};

// Markers "[" and "]".
const std::vector<ExtractCase>& ExtractCases() {
  // Every start marker opens its own piece, so "[a[b]" gives the overlapping pieces "a[b" and "b".
  // A start marker with no end marker after it yields nothing. A piece is kept only while its
  // length, decorations included, is below maxLength: ten bytes fail a limit of 10, and
  // "<1234567>" is nine bytes, so it passes. Markers go outside the prefix and suffix. Position 4
  // is the second "[" in "[a][b]", because positions count from 1.
  static const std::vector<ExtractCase> cases = {
      {"nested start markers", "[a[b]", {}, {"a[b", "b"}},
      {"adjacent markers give an empty piece", "x[]y", {}, {""}},
      {"empty piece kept with a limit of 1", "[]", {.maxLength = 1}, {""}},
      {"no end marker keeps earlier pieces", "[a][b", {}, {"a"}},
      {"length limit is exclusive", "[1234567890][123456789]", {.maxLength = 10}, {"123456789"}},
      {"limit counts decorations",
       "[1234567]",
       {.maxLength = 10, .prefix = "<", .suffix = ">"},
       {"<1234567>"}},
      {"decoration order",
       "[in]",
       {.prefix = "P", .suffix = "S", .withStartMarker = true, .withEndMarker = true},
       {"[PinS]"}},
      {"start position skips earlier pieces", "[a][b]", {.startPosition = 4}, {"b"}},
      {"start position beyond the end", "[a]", {.startPosition = 9}, {}},
  };
  return cases;
}

TEST(ExtractBetweenAll, Table) {
  for (const auto& c : ExtractCases()) {
    SCOPED_TRACE(c.name);
    // The array starts non-empty, so each case also shows that the output is replaced rather than
    // appended to.
    TextArray result{"left over"};
    const int n = ExtractBetweenAll(c.text, "[", "]", result, c.options);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(n, Count(c.expected));
  }
}

TEST(ExtractBetweenAll, IgnoreCaseAndTheEmptyResult) {
  TextArray result{"old"};
  // The upper-case tags do not match the lower-case markers unless ignoreCase is set.
  EXPECT_EQ(ExtractBetweenAll("<B>x</B>", "<b>", "</b>", result), 0);  // exact case by default
  EXPECT_EQ(ExtractBetweenAll("<B>x</B>", "<b>", "</b>", result, {.ignoreCase = true}), 1);
  EXPECT_EQ(result, TextArray{"x"});
  // The earlier call left one piece in result. A search with no hits must clear it.
  EXPECT_EQ(ExtractBetweenAll("no markers", "<b>", "</b>", result), 0);
  EXPECT_EQ(Count(result), 0);
  // An empty start marker finds no pieces at all.
  EXPECT_EQ(ExtractBetweenAll("abc", "", "c", result), 0);
}

// With maxLength 3, "ccc" is dropped because 3 is not below 3. The hook still ran for it, which
// gives 3 pumps but only two pieces.
TEST(ExtractBetweenAll, ProcessesEventsAfterEachPiece) {
  gPumps = 0;
  SetPumpMessagesHook([] { ++gPumps; });
  TextArray result;
  ExtractBetweenAll("[a][bb][ccc]", "[", "]", result, {.maxLength = 3});
  // Cleared at once, so that later tests do not run with this hook installed.
  SetPumpMessagesHook(nullptr);
  EXPECT_EQ(gPumps, 3);  // dropped pieces count too
  EXPECT_EQ(result, (TextArray{"a", "bb"}));
}

// A text of n start markers and one end gives n pieces adding up to n * n / 2
// bytes: 20,000 of them once took seconds and gigabytes.
TEST(ExtractBetweenAll, OverlappingPiecesStopAtTheBudget) {
  // The text is n start markers followed by one "]". The piece opened by marker i runs to that
  // "]", so it holds n - i bytes. Lengths fall from 19,999 down to 0.
  const int n = 20'000;
  const Text text(std::string(n, '[') + "]");
  TextArray result;
  const int count = ExtractBetweenAll(text, "[", "]", result);
  ASSERT_GT(count, 0);
  // A count below n shows that the budget cut the list short.
  ASSERT_LT(count, n);
  std::int64_t total = 0;
  for (int i = 1; i <= count; ++i) {
    // result is indexed from 1. Piece i being n - i long shows that the function kept the pieces
    // in order and skipped none.
    EXPECT_EQ(TextLength(result[i]), n - i) << i;  // the leading pieces, in order
    total += TextLength(result[i]);
  }
  EXPECT_LE(total, kExtractBudgetBytes);
  // The next piece would have passed it.
  EXPECT_GT(total + (n - count - 1), kExtractBudgetBytes);
}

// The first piece must equal element 1 of the full list, and nullopt stands for an empty list.
TEST(ExtractFirstBetween, IsThePieceExtractBetweenAllPutsFirst) {
  for (const auto& c : ExtractCases()) {
    SCOPED_TRACE(c.name);
    const std::optional<Text> first = ExtractFirstBetween(c.text, "[", "]", c.options);
    if (c.expected.items().empty()) {
      EXPECT_EQ(first, std::nullopt);
    } else {
      EXPECT_EQ(first, c.expected[1]);
    }
  }
  EXPECT_EQ(ExtractFirstBetween("<B>x</B>", "<b>", "</b>"), std::nullopt);
  EXPECT_EQ(ExtractFirstBetween("<B>x</B>", "<b>", "</b>", {.ignoreCase = true}), "x");
  EXPECT_EQ(ExtractFirstBetween("abc", "", "c"), std::nullopt);
}

// The start marker is the class name inside the attribute, so each piece begins with the quote and
// ">" that follow it. The end marker closes the div and the list item.
TEST(ExtractBetweenAll, CutsThePoemOutOfAPage) {
  const Text page =
      "<ul><li><div class='commetcontentNew'><font color=red><b>张</b></font>灯结彩，<br/>"
      "</div></li><li><div class='commetcontentNew'>second</div></li></ul>"_gbk;
  TextArray pieces;
  ASSERT_EQ(ExtractBetweenAll(page, "commetcontentNew", "</div></li>", pieces), 2);
  EXPECT_EQ(pieces[1], "'><font color=red><b>张</b></font>灯结彩，<br/>"_gbk);
}

// An empty pair {} has an empty find text and is skipped. The pairs run in order, each over the
// output of the one before. count limits each pair on its own: in "aabb" one "a" and one "b" are
// replaced. A replacement is not rescanned by its own pair, but a later pair does see it. Starts
// of 0 or below count as the first byte.
TEST(ReplaceMany, Table) {
  struct Case {
    const char* name;
    Text text;
    ReplaceManyOptions options;
    ReplacePair p1, p2, p3;
    Text expected;
  };
  const Case cases[] = {
      {"one pair", "a<b>b", {}, {"<b>", ""}, {}, {}, "ab"},
      {"case folded by default", "<B>x</b>", {}, {"<b>", ""}, {"</b>", ""}, {}, "x"},
      {"case sensitive", "<B>x<b>", {.caseSensitive = true}, {"<b>", ""}, {}, {}, "<B>x"},
      {"count per pair", "aabb", {.count = 1}, {"a", "x"}, {"b", "y"}, {}, "xayb"},
      {"count 0 changes nothing", "aa", {.count = 0}, {"a", "x"}, {}, {}, "aa"},
      {"later pair sees earlier output", "<br/>", {}, {">", ""}, {"<br/", ""}, {}, ""},
      {"no cascade within a pair", "a", {}, {"a", "aa"}, {}, {}, "aa"},
      {"a later pair does cascade", "a", {}, {"a", "ab"}, {"b", "c"}, {}, "ac"},
      {"start position", "aaa", {.startPosition = 2}, {"a", "x"}, {}, {}, "axx"},
      {"start 0 is the first byte", "aaa", {.startPosition = 0}, {"a", "x"}, {}, {}, "xxx"},
      {"negative start", "aaa", {.startPosition = -5}, {"a", "x"}, {}, {}, "xxx"},
      {"empty find is skipped", "abc", {}, {"", "x"}, {"c", ""}, {}, "ab"},
      {"line breaks after punctuation",
       "春，秋。"_gbk,
       {},
       {"，"_gbk, "，\r\n"_gbk},
       {"。"_gbk, "。\r\n"_gbk},
       {},
       "春，\r\n秋。\r\n"_gbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceMany(c.text, c.options, {c.p1, c.p2, c.p3}), c.expected);
  }
}

// The leading quote has to go first. Any pair may remove text, and each later pair works on what
// is left.
TEST(ReplaceMany, FivePairsApplyInOrder) {
  EXPECT_EQ(ReplaceMany(
                "'<font color=red><b>X</b></font>", {},
                {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""}, {"</b>", ""}, {"</font>", ""}}),
            "X");
}

// One to five pairs compile; a sixth is refused before the program runs.
template <std::size_t N>
concept TakesPairs = requires(const ReplacePair (&pairs)[N]) {
  // A requires-expression is never evaluated. It only checks that ReplaceMany accepts a built
  // array of N pairs.
  ReplaceMany(Text(), {}, pairs);
};
static_assert(TakesPairs<1> && TakesPairs<5> && !TakesPairs<6>);

}  // namespace
}  // namespace cangtou
