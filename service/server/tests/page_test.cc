/*
 * Tests the GBK HTML pages the server renders: the poem page, source page, form, message and
 * status pages. Most checks read the pages back the way the client program does: CutPoemLines for
 * the poem element, ReadPoemNotes for the credits and runs, and ReadSourcePoem for a source page.
 * ZhangSan and ZhangSanWithARun build fixed poems. Small helpers cut out the poem element, the
 * credits list or one select. ExpectSoundDocument checks the structure every page must have: GBK,
 * declared as such, with balanced tags.
 */
#include "service/server/page.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "poem/poem_notes.h"
#include "poem/poem_page.h"
#include "service/core/credit.h"
#include "service/core/utf8.h"
#include "service/server/tests/page_cut.h"
#include "text/codec.h"

namespace cangtou::poemsvc {
namespace {

using testing::CutLinesUtf8;

PoemLine Line(std::u32string text, int highlight, std::string author, std::string title,
              bool adapted = false) {
  // The dynasty is always 唐 here. highlight is the index of the character to mark, and -1 for the
  // completing lines, which carry no mark.
  return {std::move(text), highlight, std::move(author), "唐", std::move(title), adapted};
}

// 张三: two lines carry the name at the head, two complete the quatrain.
Poem ZhangSan() {
  return {{Line(U"张翰江东去", 0, "李白", "送张舍人之江东"),
           Line(U"三山半落青天外", 0, "李白", "登金陵凤凰台"),
           Line(U"明月松间照", -1, "王维", "山居秋暝", true),
           Line(U"清泉石上流", -1, "王维", "山居秋暝")},
          "十七尤"};
}

// Converts the whole page from GBK so tests can search it with UTF-8 literals.
std::string Utf8(const Text& page) { return GbkToUtf8String(page); }

// The part of the page the program cuts out, in UTF-8.
std::string PoemElement(const std::string& page) {
  const auto start = page.find("commetcontentNew");
  // Runs from the marker to the first "</div></li>" after it, so the closing tags themselves are
  // left out.
  return page.substr(start, page.find("</div></li>", start) - start);
}

TEST(PoemPage, TheProgramCutsOutTheLinesWithTheirMarks) {
  const Text page = RenderPoemPage(U"张三", ZhangSan());
  // The comma or full stop at each line's end comes from the page, not from the line text.
  EXPECT_EQ(CutLinesUtf8(page.str()), (std::vector<std::string>{"张翰江东去，", "三山半落青天外。",
                                                                "明月松间照，", "清泉石上流。"}));
}

TEST(PoemPage, EveryLineCountEndsInAFullStop) {
  // Odd lines end in a comma, even ones in a full stop, and so does the last.
  const std::vector<std::string> expected[] = {
      {"甲子春，", "乙丑夏。", "丙寅秋，", "丁卯冬。"},
      {"甲子春，", "乙丑夏。", "丙寅秋，", "丁卯冬。", "戊辰年。"},
      {"甲子春，", "乙丑夏。", "丙寅秋，", "丁卯冬。", "戊辰年，", "己巳日。"},
  };
  // Six texts cover the longest row; each row uses only the first want.size() of them.
  const std::u32string texts[] = {U"甲子春", U"乙丑夏", U"丙寅秋", U"丁卯冬", U"戊辰年", U"己巳日"};
  for (const auto& want : expected) {
    SCOPED_TRACE(want.size());
    Poem poem;
    for (std::size_t i = 0; i < want.size(); ++i)
      poem.lines.push_back(Line(texts[i], 0, "某", "某"));
    // The six-character name matches the longest row, giving every line a name character.
    EXPECT_EQ(CutLinesUtf8(RenderPoemPage(U"甲乙丙丁戊己", poem).str()), want);
  }
}

TEST(PoemPage, HighlightsExactlyTheNameCharacters) {
  Poem poem = ZhangSan();
  // Index 4 marks the fifth character, 去, of the first line. The second line keeps index 0, so its
  // head character 三 is marked. The name "去三" below holds exactly these two.
  poem.lines[0].highlight = 4;  // a tail poem would light the last character
  const std::string element = PoemElement(Utf8(RenderPoemPage(U"去三", poem)));
  EXPECT_NE(element.find("张翰江东<font color=red><b>去</b></font>，<br/>"), std::string::npos)
      << element;
  EXPECT_NE(element.find("<br/><font color=red><b>三</b></font>山半落"), std::string::npos);
  std::size_t marks = 0;
  // Each search starts one past the last hit, so every opening mark is counted once.
  for (auto at = element.find("<font color=red>"); at != std::string::npos;
       at = element.find("<font color=red>", at + 1)) {
    ++marks;
  }
  EXPECT_EQ(marks, 2u);  // the completing lines carry none
}

TEST(PoemPage, CreditsFollowTheElement) {
  const std::string page = Utf8(RenderPoemPage(U"张三", ZhangSan()));
  const std::string element = PoemElement(page);
  // after begins where the element ends. A credit must appear there and not inside the element, or
  // the program would cut it as part of a line.
  const std::string after = page.substr(page.find("</div></li>"));
  for (const char* credit : {"李白", "王维", "登金陵凤凰台", "山居秋暝", "〔唐〕"}) {
    SCOPED_TRACE(credit);
    EXPECT_EQ(element.find(credit), std::string::npos);
    EXPECT_NE(after.find(credit), std::string::npos);
  }
  // The adapted third line says so, the fourth does not.
  const std::regex adapted("明月松间照</span>[^\n]*（据原句改写）</li>");
  // [^\n]* keeps each match inside one credit line, so the third line's adapted note cannot
  // satisfy the fourth line's pattern.
  const std::regex verbatim("清泉石上流</span>[^\n]*（据原句改写）</li>");
  EXPECT_TRUE(std::regex_search(after, adapted));
  EXPECT_FALSE(std::regex_search(after, verbatim));
}

TEST(PoemPage, CharactersThatWouldBreakTheCutAreLeftOut) {
  Poem poem = ZhangSan();
  // The comma, '>', apostrophe, full stop and CR LF inside these lines would split or break the
  // cut. The page drops them, so the program still gets four whole lines.
  poem.lines[0].text = U"张翰，江>东'去";
  poem.lines[1].text = U"三山。半落\r\n青天外";
  EXPECT_EQ(CutLinesUtf8(RenderPoemPage(U"张三", poem).str()),
            (std::vector<std::string>{"张翰江东去，", "三山半落青天外。", "明月松间照，",
                                      "清泉石上流。"}));
}

TEST(PoemPage, AttributionIsEscaped) {
  Poem poem = ZhangSan();
  poem.lines[0].title = "<script>&";
  const std::string page = Utf8(RenderPoemPage(U"张三", poem));
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // The title is escaped character by character: < becomes &lt;, > becomes &gt; and & becomes
  // &amp;.
  EXPECT_NE(page.find("&lt;script&gt;&amp;"), std::string::npos);
}

// 张三 again, its lines 2-4 one run of a poem numbered 812 (its lines 5-7),
// the first line from poem 7.
Poem ZhangSanWithARun() {
  Poem poem = ZhangSan();
  poem.lines[0].poem = 7;
  for (int i = 1; i < 4; ++i) {
    poem.lines[static_cast<std::size_t>(i)].poem = 812;
    poem.lines[static_cast<std::size_t>(i)].run = 0;
  }
  poem.runs = {{.first = 1,
                .count = 3,
                .from = 5,
                .poem = 812,
                .author = "王维",
                .dynasty = "唐",
                .title = "山居秋暝"}};
  return poem;
}

// The credits list of a page, from its opening tag to its end.
std::string CreditsList(const std::string& page) {
  const auto start = page.find("<ol class=\"credits\">");
  if (start == std::string::npos) return {};
  // Returns empty if there is no credits list; otherwise the result includes the closing tag,
  // hence the 5 for the length of "</ol>".
  return page.substr(start, page.find("</ol>", start) + 5 - start);
}

// A poem without runs or poem numbers gets the credits it always got: the
// program and scripts read them.
TEST(PoemPage, CreditsOfAPoemWithoutRunsAreAsBefore) {
  const std::string page = Utf8(RenderPoemPage(U"张三", ZhangSan()));
  EXPECT_EQ(
      CreditsList(page),
      "<ol class=\"credits\">\n"
      "<li><span class=\"line\">张翰江东去</span>　李白〔唐〕《送张舍人之江东》</li>\n"
      "<li><span class=\"line\">三山半落青天外</span>　李白〔唐〕《登金陵凤凰台》</li>\n"
      "<li><span class=\"line\">明月松间照</span>　王维〔唐〕《山居秋暝》（据原句改写）</li>\n"
      "<li><span class=\"line\">清泉石上流</span>　王维〔唐〕《山居秋暝》</li>\n"
      "</ol>");
  // With no poem numbers or runs, the page has no runs list and no data- attributes.
  EXPECT_EQ(page.find("<ol class=\"runs\""), std::string::npos);
  EXPECT_EQ(page.find("data-"), std::string::npos);
}

TEST(PoemPage, ARunIsCreditedOnceAndItsLinesLinked) {
  const std::string page = Utf8(RenderPoemPage(U"张三", ZhangSanWithARun()));
  EXPECT_EQ(
      CreditsList(page),
      "<ol class=\"credits\">\n"
      "<li data-poem=\"7\"><span class=\"line\">张翰江东去</span>　李白〔唐〕《送张舍人之江东》"
      "</li>\n"
      "<li class=\"run first\" data-run=\"0\" data-poem=\"812\"><span class=\"line\">"
      "三山半落青天外</span>　李白〔唐〕《登金陵凤凰台》</li>\n"
      "<li class=\"run\" data-run=\"0\" data-poem=\"812\"><span class=\"line\">明月松间照"
      "</span>　王维〔唐〕《山居秋暝》（据原句改写）</li>\n"
      "<li class=\"run\" data-run=\"0\" data-poem=\"812\"><span class=\"line\">清泉石上流"
      "</span>　王维〔唐〕《山居秋暝》</li>\n"
      "</ol>");
  // The run is credited once, in a runs list after the credits. Its 1-based line range is "2-4",
  // for indexes 1 to 3, with the label 二至四句.
  EXPECT_NE(page.find("</ol>\n<ol class=\"runs\">\n<li data-lines=\"2-4\" data-run=\"0\" "
                      "data-poem=\"812\">二至四句：王维〔唐〕《山居秋暝》</li>\n</ol>\n"),
            std::string::npos)
      << page;
  // The program cuts the same lines.
  EXPECT_EQ(CutLinesUtf8(RenderPoemPage(U"张三", ZhangSanWithARun()).str()),
            CutLinesUtf8(RenderPoemPage(U"张三", ZhangSan()).str()));
}

// What the page says of runs, the program's own reading gets back.
TEST(PoemPage, TheProgramReadsTheRunsAndPoemNumbersBack) {
  Poem poem = ZhangSanWithARun();
  poem.lines.push_back(Line(U"戊辰年年有", -1, "某", "某"));
  poem.lines.push_back(Line(U"己巳日日新", -1, "某", "某"));
  poem.lines[4].poem = 9;
  poem.lines[5].poem = 9;
  poem.lines[4].run = poem.lines[5].run = 1;
  poem.runs.push_back(
      {.first = 4, .count = 2, .from = 1, .poem = 9, .author = "某", .dynasty = "", .title = "某"});
  const PoemNotes notes = ReadPoemNotes(RenderPoemPage(U"张三", poem));
  // credits holds one optional entry per line, in order, each with the poem number from that
  // line's data-poem.
  ASSERT_EQ(notes.credits.size(), 6u);
  const long long numbers[] = {7, 812, 812, 812, 9, 9};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(notes.credits[i]);
    EXPECT_EQ(notes.credits[i]->poem, numbers[i]);
  }
  ASSERT_EQ(notes.runs.size(), 2u);
  // Runs read back 1-based: run 0 at indexes 1–3 becomes 2 to 4 (二至四句), and run 1 at indexes 4–5
  // becomes 5 to 6. A two-line run's label names both lines (五、六句).
  EXPECT_EQ(notes.runs[0].first, 2);
  EXPECT_EQ(notes.runs[0].last, 4);
  EXPECT_EQ(GbkToUtf8String(notes.runs[0].label), "二至四句");
  ASSERT_TRUE(notes.runs[0].credit);
  EXPECT_EQ(GbkToUtf8String(CreditText(*notes.runs[0].credit)), "王维〔唐〕《山居秋暝》");
  EXPECT_EQ(notes.runs[1].first, 5);
  EXPECT_EQ(notes.runs[1].last, 6);
  EXPECT_EQ(GbkToUtf8String(notes.runs[1].label), "五、六句");
  ASSERT_TRUE(notes.runs[1].credit);
  EXPECT_EQ(GbkToUtf8String(CreditText(*notes.runs[1].credit)), "某《某》");
}

TEST(PoemPage, ARunsCreditIsEscapedAndItsTitleCut) {
  Poem poem = ZhangSanWithARun();
  std::string longTitle = "<b>&";
  // The title is "<b>&" followed by 30 长, longer than kShownTitleLength, so it must be cut.
  for (int i = 0; i < 30; ++i) longTitle += "长";
  poem.runs[0].title = longTitle;
  poem.runs[0].author = "\"某\"";
  const std::string page = Utf8(RenderPoemPage(U"张三", poem));
  std::string shown = "&lt;b&gt;&amp;";
  // The cut counts characters before escaping, so each of '<', 'b', '>' and '&' counts as one. The
  // shown title is kShownTitleLength - 1 characters, followed by the ellipsis.
  for (std::size_t i = 4; i + 1 < kShownTitleLength; ++i) shown += "长";  // 23 in all
  EXPECT_NE(page.find("二至四句：&quot;某&quot;〔唐〕《" + shown + "…》</li>"), std::string::npos)
      << page;
  // Neither the run's credit nor anything else leaves the raw markup in the page.
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
}

// The program's 全诗 reads the source page's credit and lines back, markup
// in a title included.
TEST(SourcePage, TheProgramReadsTheCreditAndTheLines) {
  const Text page = RenderSourcePage({.poem = 3,
                                      .author = "李白",
                                      .dynasty = "唐",
                                      .title = "静夜思<b>&",
                                      .lines = {U"床前明月光", U"疑是地上霜"}});
  const SourcePoem poem = ReadSourcePoem(page);
  ASSERT_TRUE(poem.credit);
  // The reader unescapes the title, so the credit comes back with its markup as given, while the
  // page itself holds none of it.
  EXPECT_EQ(GbkToUtf8String(CreditText(*poem.credit)), "李白〔唐〕《静夜思<b>&》");
  ASSERT_EQ(poem.lines.size(), 2u);
  EXPECT_EQ(GbkToUtf8String(poem.lines[1]), "疑是地上霜");
  EXPECT_EQ(Utf8(page).find("<b>"), std::string::npos);
  // A source page has no poem element, so the program cuts nothing from it.
  EXPECT_TRUE(CutLinesUtf8(page.str()).empty());  // no poem element for the program to cut
}

// What every page must be: a GBK HTML document saying so, with its tags
// balanced, and the marker the program looks for at most once.
void ExpectSoundDocument(const Text& page) {
  const std::string html = Utf8(page);
  EXPECT_EQ(html.find("\xEF\xBF\xBD"), std::string::npos) << "bytes that are not GBK";
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(html.find("<meta charset=\"gbk\">"), std::string::npos);
  EXPECT_NE(html.find("<title>"), std::string::npos);
  std::vector<std::string> open;
  // Group 1 is the slash of a closing tag, group 2 the name, and group 3 the slash of a
  // self-closing tag. "<!DOCTYPE" does not match, since '!' is not a name character.
  static const std::regex tag("<(/?)([a-zA-Z0-9]+)[^>]*?(/?)>");
  const std::vector<std::string> voids = {"meta", "br", "input"};
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string name = (*it)[2];
    // Self-closed and void tags never open anything. All other tags are kept on a stack, so the
    // first close that does not match the last open tag fails.
    if ((*it)[3] == "/" || std::find(voids.begin(), voids.end(), name) != voids.end()) continue;
    if ((*it)[1] == "/") {
      ASSERT_FALSE(open.empty()) << "stray </" << name << ">";
      ASSERT_EQ(open.back(), name) << "</" << name << "> closes <" << open.back() << ">";
      open.pop_back();
    } else {
      open.push_back(name);
    }
  }
  EXPECT_TRUE(open.empty()) << "unclosed <" << open.back() << ">";
  const auto first = html.find("commetcontentNew");
  if (first != std::string::npos) {
    // A second marker would leave the program unsure which element to cut.
    EXPECT_EQ(html.find("commetcontentNew", first + 1), std::string::npos);
  }
}

// The part of a page from the select named name to its end.
std::string SelectOf(const std::string& page, const std::string& name) {
  const auto start = page.find("<select name=\"" + name + "\">");
  if (start == std::string::npos) return {};
  // Returns empty if there is no such select; otherwise the text runs up to, but not including,
  // "</select>".
  return page.substr(start, page.find("</select>", start) - start);
}

// 再写一首 asks again with the same name and options, the form comes back
// filled in with them, and the JSON of the same request is one link away.
TEST(PoemPage, AnotherPoemKeepsTheNameAndOptions) {
  const struct {
    PoemRequest request;
    const char *num, *type, *rhyme;
    // Expected values for the num, type and yayuntype selects, and the two queries as they appear
    // in an href: the name percent-encoded from UTF-8 and each & written as &amp;. The default
    // request maps to 7, 1, 3 on the form and to head and quatrain in the API.
    std::string query, api;
  } rows[] = {
      {{.name = U"张三"},
       "7",
       "1",
       "3",
       "w=%E5%BC%A0%E4%B8%89&amp;num=7&amp;type=1&amp;yayuntype=3",
       "/api/poem?name=%E5%BC%A0%E4%B8%89&amp;num=7&amp;type=head&amp;rhyme=quatrain"},
      {{.name = U"李",
        .lineLength = 5,
        .placement = Placement::kMiddle,
        .rhyme = RhymeScheme::kNone},
       "5",
       "3",
       "1",
       "w=%E6%9D%8E&amp;num=5&amp;type=3&amp;yayuntype=1",
       "/api/poem?name=%E6%9D%8E&amp;num=5&amp;type=middle&amp;rhyme=none"},
      {{.name = U"王五", .placement = Placement::kTail, .rhyme = RhymeScheme::kEven},
       "7",
       "2",
       "2",
       "w=%E7%8E%8B%E4%BA%94&amp;num=7&amp;type=2&amp;yayuntype=2",
       "/api/poem?name=%E7%8E%8B%E4%BA%94&amp;num=7&amp;type=tail&amp;rhyme=even"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.api);
    const std::string page = Utf8(RenderPoemPage(row.request, ZhangSan()));
    EXPECT_NE(page.find("href=\"/fasong.php?" + row.query + "\">再写一首</a>"), std::string::npos);
    EXPECT_NE(page.find("href=\"/?" + row.query + "\">"), std::string::npos);
    // Three links carry the request: 再写一首 to /fasong.php, the form at "/?" with the same query,
    // and the JSON API.
    EXPECT_NE(page.find("href=\"" + row.api + "\""), std::string::npos);
    // Everything after the poem element: the program still cuts the same lines.
    EXPECT_EQ(CutLinesUtf8(RenderPoemPage(row.request, ZhangSan()).str()),
              CutLinesUtf8(RenderPoemPage(U"张三", ZhangSan()).str()));

    const std::string form = Utf8(RenderFormPage(row.request));
    // The form comes back with the name filled in, in UTF-8 once the page is converted.
    EXPECT_NE(form.find("<input name=\"w\" maxlength=\"16\" required value=\"" +
                        ToUtf8(row.request.name) + "\">"),
              std::string::npos);
    const std::pair<const char*, const char*> chosen[] = {
        {"num", row.num}, {"type", row.type}, {"yayuntype", row.rhyme}};
    for (const auto& [select, value] : chosen) {
      const std::string options = SelectOf(form, select);
      EXPECT_NE(options.find("value=\"" + std::string(value) + "\" selected"), std::string::npos)
          << options;
      // The first and last " selected" at the same place means exactly one option is chosen.
      EXPECT_EQ(options.find(" selected"), options.rfind(" selected")) << options;
    }
  }
}

TEST(FormPage, SaysInOneLineWhatTheApiIs) {
  const std::string page = Utf8(RenderFormPage());
  EXPECT_NE(page.find("程序接口：<code>GET /api/poem?name=名字</code>"), std::string::npos);
  EXPECT_NE(page.find("autofocus"), std::string::npos);
}

TEST(Pages, AreSoundDocuments) {
  {
    SCOPED_TRACE("poem");
    ExpectSoundDocument(RenderPoemPage(U"张三", ZhangSan()));
  }
  {
    SCOPED_TRACE("poem with a run");
    ExpectSoundDocument(RenderPoemPage(U"张三", ZhangSanWithARun()));
  }
  {
    SCOPED_TRACE("source poem");
    ExpectSoundDocument(RenderSourcePage({.poem = 3,
                                          .author = "李白",
                                          .dynasty = "唐",
                                          .title = "静夜思<&>",
                                          .lines = {U"床前明月光"}}));
  }
  {
    SCOPED_TRACE("message");
    ExpectSoundDocument(RenderMessagePage("请输入中文名字。", "detail <b>"));
  }
  {
    SCOPED_TRACE("form");
    ExpectSoundDocument(RenderFormPage());
  }
  {
    SCOPED_TRACE("status");
    ExpectSoundDocument(RenderStatusPage(404, "没有这个页面。"));
  }
}

TEST(MessagePage, TheProgramShowsTheOneLine) {
  // Only the first message is cut as the poem element. The detail, though it contains a comma,
  // stays outside it.
  EXPECT_EQ(CutLinesUtf8(RenderMessagePage("请输入中文名字。", "细节，在外面。").str()),
            std::vector<std::string>{"请输入中文名字。"});
}

TEST(FormAndStatusPages, HoldNoPoemElement) {
  EXPECT_TRUE(CutLinesUtf8(RenderFormPage().str()).empty());
  EXPECT_TRUE(CutLinesUtf8(RenderStatusPage(405, "x").str()).empty());
  // The form posts its fields to /fasong.php, the path the program itself requests.
  EXPECT_NE(Utf8(RenderFormPage()).find("action=\"/fasong.php\""), std::string::npos);
}

// The program's own parsing reads our poem page as four GBK lines.
TEST(Pages, TheProgramsOwnParsingReadsThem) {
  // TextArray indexes start at 1 here: lines[1] is the first line and lines[4] the last of four,
  // each with its page punctuation.
  const TextArray lines = CutPoemLines(RenderPoemPage(U"张三", ZhangSan()));
  ASSERT_EQ(Count(lines), 4);
  EXPECT_EQ(lines[1], "张翰江东去，"_gbk);
  EXPECT_EQ(lines[4], "清泉石上流。"_gbk);
}

}  // namespace
}  // namespace cangtou::poemsvc
