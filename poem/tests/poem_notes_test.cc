/*
 * Tests how a GBK result page of the poem service is read into notes: one optional credit per item
 * of the credits list after the poem element, the chosen readings, the source poem number, runs of
 * lines, a source poem page, and the credit text format in both directions. Each page is written
 * in UTF-8 and turned into GBK with Utf8ToGbk, because the readers take GBK Text. Results are
 * turned back with GbkToUtf8String, so expectations stay readable.
 */
#include "poem/poem_notes.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace cangtou {
namespace {

// The smallest poem element: the exact-case marker class, then the closing </div></li> that ends
// it. Notes count only when they come after it.
const std::string kElement =
    "<ul><li><div class='commetcontentNew'>张灯，<br/>三五。</div></li></ul>";

// The notes text goes after the element by default. Passing another element lets a test put a list
// before the poem instead.
Text Page(const std::string& afterUtf8, const std::string& element = kElement) {
  return Utf8ToGbk("<html><body>" + element + afterUtf8 + "</body></html>");
}

// Flattens a credit so that one string comparison checks every field. For example, {李白, 唐, 静夜思,
// not adapted} gives "李白|唐|静夜思", an empty dynasty gives "苏轼||…", and a missing credit gives
// "none".
std::string Credit(const std::optional<LineCredit>& c) {
  if (!c) return "none";
  return GbkToUtf8String(c->poet) + "|" + GbkToUtf8String(c->dynasty) + "|" +
         GbkToUtf8String(c->title) + (c->adapted ? "|adapted" : "");
}

TEST(ReadPoemNotes, ReadsEachLinesCreditFromTheListAfterThePoem) {
  struct Case {
    const char* what;
    std::string page;
    std::vector<std::string> credits;
  };
  // Each list item gives one entry, in order. An item whose credit cannot be read stays as "none"
  // rather than being dropped, so entries keep step with the poem's lines. The credit follows a
  // full-width space after the line. The entity &amp; is unescaped, and "（据原句改写）" sets adapted. A
  // page with no list gives no entries at all.
  const Case cases[] = {
      {"our service's list",
       "<h2>出处</h2><ol class=\"credits\">"
       "<li><span class=\"line\">张灯结彩</span>　李白〔唐〕《静夜思》</li>\n"
       "<li><span class=\"line\">三五良宵</span>　出处不详</li></ol>",
       {"李白|唐|静夜思", "none"}},
      {"adapted, no dynasty, escaped title",
       "<ol class=\"credits\"><li><span>张灯</span>　苏轼《赤壁 &amp; "
       "怀古》（据原句改写）</li></ol>",
       {"苏轼||赤壁 & 怀古|adapted"}},
      {"a title only", "<ol class=\"credits\"><li>张灯　《无题》</li></ol>", {"||无题"}},
      {"no list (another service)", "<p>谢谢</p>", {}},
      {"an item without the gap", "<ol class=\"credits\"><li>张灯李白</li></ol>", {"none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PoemNotes notes = ReadPoemNotes(Page(c.page));
    std::vector<std::string> credits;
    for (const auto& credit : notes.credits) credits.push_back(Credit(credit));
    EXPECT_EQ(credits, c.credits);
  }
}

TEST(ReadPoemNotes, LooksOnlyAfterThePoemElement) {
  const std::string before = "<ol class=\"credits\"><li>甲　李白〔唐〕《甲》</li></ol>";
  // The list sits before kElement here, so it must be ignored.
  EXPECT_TRUE(ReadPoemNotes(Page("", before + kElement)).credits.empty());
  // No poem element, or one that never ends: no notes at all.
  EXPECT_TRUE(ReadPoemNotes(Utf8ToGbk(before)).credits.empty());
  EXPECT_TRUE(
      ReadPoemNotes(Utf8ToGbk("<div class='commetcontentNew'>张灯，" + before)).credits.empty());
  // Far behind the element (a runaway page) nothing is looked for.
  const std::string far(70 * 1024, ' ');
  // A list more than 70 KiB behind the element is not found. The expectation holds only if the
  // reader stops looking within that distance.
  EXPECT_TRUE(ReadPoemNotes(Page(far + "<ol class=\"credits\"><li>甲　李白《甲》</li></ol>"))
                  .credits.empty());
}

TEST(ReadPoemNotes, ReadsTheReadingsTheServiceChose) {
  // The list is hidden and has newlines between items; it is still read. Items are split on
  // spaces, and "-" stands for a character with no chosen reading.
  const PoemNotes notes = ReadPoemNotes(
      Page("<ol class=\"pinyin\" hidden>\n<li>- kān - -</li>\n<li>xíng -</li>\n</ol>"));
  ASSERT_EQ(notes.readings.size(), 2u);
  // "-" becomes an empty Text in place, so each entry keeps one slot per character.
  EXPECT_EQ(notes.readings[0], (std::vector<Text>{"", "kān"_gbk, "", ""}));
  EXPECT_EQ(notes.readings[1], (std::vector<Text>{"xíng"_gbk, ""}));
}

TEST(ReadPoemNotes, ReadsTheSourcePoemNumberWhereAnItemCarriesIt) {
  struct Case {
    const char* what;
    std::string item;
    long long poem;
  };
  // The credit itself still parses in every case. Only the number falls back to 0: when it is
  // absent, not all digits, or its quote is never closed.
  const Case cases[] = {
      {"with the number", "<li data-poem=\"12345\"><span>张灯</span>　李白〔唐〕《甲》</li>",
       12345},
      {"without it", "<li><span>张灯</span>　李白〔唐〕《甲》</li>", 0},
      {"beside another attribute", "<li class=\"x\" data-poem=\"7\">张灯　李白《甲》</li>", 7},
      {"not a number", "<li data-poem=\"12a\">张灯　李白《甲》</li>", 0},
      {"unterminated", "<li data-poem=\"12>张灯　李白《甲》</li>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PoemNotes notes = ReadPoemNotes(Page("<ol class=\"credits\">" + c.item + "</ol>"));
    ASSERT_EQ(notes.credits.size(), 1u);
    ASSERT_TRUE(notes.credits[0].has_value());
    EXPECT_EQ(notes.credits[0]->poem, c.poem);
  }
}

TEST(ReadPoemNotes, ReadsRunsOfLinesFromOnePoem) {
  // Each run item carries "first-last" in data-lines. The label comes before the full-width colon
  // and the credit after it.
  const PoemNotes notes = ReadPoemNotes(
      Page("<ol class=\"credits\"><li>张灯　李白《甲》</li></ol>"
           "<ol class=\"runs\"><li data-lines=\"2-4\">二至四句：王维〔唐〕《送元二使安西》</li>"
           "<li data-lines=\"4-2\">倒过来：王维《甲》</li>"        // backwards: dropped
           "<li data-lines=\"0-1\">零句：王维《甲》</li>"          // line 0: dropped
           "<li>无行：王维《甲》</li>"                             // no lines: dropped
           "<li data-lines=\"5-6\">五六句：出处不详</li></ol>"));  // kept, no credit
  ASSERT_EQ(notes.runs.size(), 2u);
  EXPECT_EQ(notes.runs[0].first, 2);
  EXPECT_EQ(notes.runs[0].last, 4);
  EXPECT_EQ(notes.runs[0].label, "二至四句"_gbk);
  EXPECT_EQ(Credit(notes.runs[0].credit), "王维|唐|送元二使安西");
  EXPECT_EQ(notes.runs[1].first, 5);
  EXPECT_EQ(Credit(notes.runs[1].credit), "none");
  // A page without runs has none, and its credits are read as before.
  EXPECT_TRUE(
      ReadPoemNotes(Page("<ol class=\"credits\"><li>张灯　李白《甲》</li></ol>")).runs.empty());
}

TEST(ReadSourcePoem, ReadsTheCreditAndEveryLine) {
  // The credit comes from the p with class "credit", and the lines from each li of the ol with
  // class "source".
  const SourcePoem poem = ReadSourcePoem(Utf8ToGbk(
      "<html><p class=\"credit\">李白〔唐〕《静夜思》</p><ol class=\"source\"><li>床前明月光"
      "</li><li>疑是地上霜</li><li>举头望明月</li><li>低头思故乡</li></ol></html>"));
  EXPECT_EQ(Credit(poem.credit), "李白|唐|静夜思");
  ASSERT_EQ(poem.lines.size(), 4u);
  EXPECT_EQ(poem.lines[0], "床前明月光"_gbk);
  EXPECT_EQ(poem.lines[3], "低头思故乡"_gbk);
  // A 404 page or anything else: no lines, no credit.
  const SourcePoem none = ReadSourcePoem(Utf8ToGbk("<html><p>没有这首诗。</p></html>"));
  EXPECT_TRUE(none.lines.empty());
  EXPECT_FALSE(none.credit.has_value());
}

TEST(ParseCreditText, ReadsWhatCreditTextWrites) {
  for (const LineCredit& credit : {LineCredit{"李白"_gbk, "唐"_gbk, "静夜思"_gbk, false, 0},
                                   LineCredit{"苏轼"_gbk, "", "赤壁怀古"_gbk, true, 0},
                                   LineCredit{"", "", "无题"_gbk, false, 0}}) {
    // CreditText yields GBK, while ParseCreditText takes UTF-8, hence the conversion in between.
    // The poem number is 0 in all three cases, so Credit ignoring it loses nothing.
    const auto back = ParseCreditText(GbkToUtf8String(CreditText(credit)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Credit(back), Credit(credit));
  }
  EXPECT_FALSE(ParseCreditText("").has_value());
  // Text with no poet, dynasty or title marks, such as "出处不详", reads as no credit.
  EXPECT_FALSE(ParseCreditText("出处不详").has_value());
}

TEST(CreditText, PoetDynastyTitleAndTheAdaptedMark) {
  // The dynasty goes in 〔〕 and the title in 《》, and the adapted mark is appended. An empty dynasty
  // or title leaves out its brackets, so a poet alone prints just the name.
  EXPECT_EQ(CreditText({"李白"_gbk, "唐"_gbk, "静夜思"_gbk, false, 0}), "李白〔唐〕《静夜思》"_gbk);
  EXPECT_EQ(CreditText({"李白"_gbk, "", "静夜思"_gbk, true, 0}),
            "李白《静夜思》（据原句改写）"_gbk);
  EXPECT_EQ(CreditText({"李白"_gbk, "", "", false, 0}), "李白"_gbk);
}

}  // namespace
}  // namespace cangtou
