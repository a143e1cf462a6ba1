/*
 * Tests CutPoemLines, which takes the first poem element of a GBK page, removes its markup and
 * apostrophes, and cuts the rest into lines after each full-width comma or full stop. A page
 * without the exact-case marker, or without an end after it, gives no lines. Cases are written in
 * UTF-8, and results are compared as UTF-8 through Utf8Lines.
 */
#include "poem/poem_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/codec.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

std::vector<std::string> Utf8Lines(const TextArray& lines) {
  std::vector<std::string> out;
  for (const Text& line : lines) out.push_back(GbkToUtf8String(line));
  return out;
}

// The page shape the service answers with, around a poem element body.
Text Page(const std::string& elementUtf8) {
  // The trailing "（改编）" item lies past the element's end. It must never appear in the lines, which
  // shows that the cut stops at the first </div></li>.
  return Utf8ToGbk("<html><body><ul><li><div class='commetcontentNew'>" + elementUtf8 +
                   "</div></li><li>（改编）</li></ul></body></html>");
}

const std::string kFourLines =
    "<font color=red><b>张</b></font>灯结彩映楼台，<br/>"
    "<font color=red><b>三</b></font>五良宵月满怀。<br/>"
    "<font color=red><b>好</b></font>风吹过千山外，<br/>"
    "<font color=red><b>运</b></font>来春色入门来。";

TEST(CutPoemLines, CutsCleansAndSplitsTheFirstPoemElement) {
  struct Case {
    const char* what;
    Text page;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> four = {"张灯结彩映楼台，", "三五良宵月满怀。", "好风吹过千山外，",
                                         "运来春色入门来。"};
  // The odd results here are expected behaviour. "<br />" is not removed as a whole; only its ">"
  // goes. A CR LF after a mark yields an empty line.
  const Case cases[] = {
      {"four highlighted lines, final full stop adds no empty line", Page(kFourLines), four},
      {"upper-case markup is removed like lower-case",
       Page("<FONT COLOR=RED><B>张</B></FONT>灯，<br/><Font Color=Red><b>三</B></font>五。"),
       {"张灯，", "三五。"}},
      {"a line-break tag with a space keeps all but its >",
       Page("张灯，<br />三五。"),
       {"张灯，", "<br /三五。"}},
      {"CR LF of the page's own after a mark gives an empty line",
       Page("张灯，\r\n<br/>三五。"),
       {"张灯，", "", "三五。"}},
      {"a second poem element has no effect",
       Page(kFourLines + "</div></li><li><div class='commetcontentNew'>别的诗，"), four},
      {"apostrophes anywhere in the stretch are removed",
       Page("张'灯'，三五。"),
       {"张灯，", "三五。"}},
      {"more than four lines are all cut",
       Page("一，二。三，四。五，"),
       {"一，", "二。", "三，", "四。", "五，"}},
      {"text after the last mark is a last line", Page("张灯，三五"), {"张灯，", "三五"}},
      {"no marker", Utf8ToGbk("<div>张灯，三五。</div></li>"), {}},
      {"marker with no end after it", Utf8ToGbk("<div class='commetcontentNew'>张灯，三五。"), {}},
      {"the marker must match with exact case",
       Utf8ToGbk("<div class='CommetContentNew'>张灯，</div></li>"),
       {}},
      {"an empty page", Text(""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8Lines(CutPoemLines(c.page)), c.expected);
  }
}

// A page of 20,000 start markers before one end took 87 s and 5.9 GB to cut.
TEST(CutPoemLines, ManyStartMarkersBeforeOneEndGiveTheFirstElementOnly) {
  const std::string open = "<div class='commetcontentNew'>";
  std::string page;
  // Only the first marker starts the element. Every later opening is element text.
  for (int i = 0; i < 20'000; ++i) page += open;
  page += "</div></li>";
  std::string line;  // the other 19,999 openings, cleaned of ' and >
  // The loop starts from 1 because the first opening is the marker itself and is consumed. The
  // other 19,999 lose their apostrophes and ">", leaving this text.
  for (int i = 1; i < 20'000; ++i) line += "<div class=commetcontentNew";
  const TextArray lines = CutPoemLines(Text(page));
  ASSERT_EQ(Count(lines), 1);
  // The single line is read as lines[1] once Count reports one. A failure streams only the length,
  // not the megabyte-scale text.
  EXPECT_TRUE(lines[1].str() == line) << TextLength(lines[1]) << " bytes";
}

}  // namespace
}  // namespace cangtou
