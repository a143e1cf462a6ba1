/*
 * Tests the poem menu's handlers against FakeServices and a ProgramState. It checks which items
 * are enabled, what copy puts on the clipboard, the suggested and chosen picture names, and what a
 * saved or printed picture holds. It also checks how credit runs fold into dialog rows and how
 * pinyin readings are drawn over each label. Most tests first store a poem through Show and then
 * call one handler. They then inspect the fake's call log or the values it captured.
 */
#include "app/logic/poem_menu.h"

#include <gtest/gtest.h>

#include "app/logic/poem_worker.h"
#include "app/logic/tests/fake_services.h"
#include "text/codec.h"

namespace cangtou {
namespace {

using testing::FakeServices;

// Builds a two-line poem with a credit for its first line only. Only its second line carries a
// page reading, on its fifth character: index 4 of "三五良宵月满怀。" is 月.
ShownPoem TwoLines() {
  ShownPoem poem{.name = "张三"_gbk,
                 .header = "姓名：张三"_gbk,
                 .lines = {"张灯结彩映楼台，"_gbk, "三五良宵月满怀。"_gbk},
                 .notes = {}};
  // One credit entry per line; the nullopt marks the second line as uncredited.
  poem.notes.credits = {LineCredit{"李白"_gbk, "唐"_gbk, "静夜思"_gbk, false}, std::nullopt};
  // The first line has no readings; the second gives empty strings for its first four characters,
  // so only 月 has one.
  poem.notes.readings = {{}, {"", "", "", "", "yuè"_gbk}};
  return poem;
}

class PoemMenuTest : public ::testing::Test {
 protected:
  // The header is set before the poem is stored under a fresh ticket. The ASSERT stops the test if
  // SetShownPoem refuses the poem.
  void Show(const ShownPoem& poem) {
    state.SetCurrentHeader(poem.header);
    ASSERT_TRUE(state.SetShownPoem(state.NewTicket(), poem));
  }

  FakeServices services;
  ProgramState state;
};

// A poem without lines disables every item even though it still has a header and credits. A poem
// without credits keeps copy and save and loses only the credits item.
TEST_F(PoemMenuTest, ItemsWithNothingToActOnAreDisabled) {
  struct Case {
    const char* what;
    std::optional<ShownPoem> poem;
    bool copy, save, credits;
  };
  ShownPoem uncredited = TwoLines();
  uncredited.notes.credits.clear();
  ShownPoem empty = TwoLines();
  empty.lines.clear();
  const Case cases[] = {
      {"no poem yet", std::nullopt, false, false, false},
      {"a page without lines", empty, false, false, false},
      {"a service that gives no credits", uncredited, true, true, false},
      {"a credited poem", TwoLines(), true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own state, so no poem from an earlier case carries over; the no-poem case
    // never calls SetShownPoem.
    ProgramState fresh;
    if (c.poem) fresh.SetShownPoem(fresh.NewTicket(), *c.poem);
    const PoemMenuState menu = PoemMenuNow(fresh);
    EXPECT_EQ(menu.canCopy, c.copy);
    EXPECT_EQ(menu.canSave, c.save);
    EXPECT_EQ(menu.canShowCredits, c.credits);
  }
}

// The clipboard gets the header and then each line, each ending in a newline. A credited line is
// followed by an ideographic space and poet〔dynasty〕《title》; the uncredited second line stands
// bare.
TEST_F(PoemMenuTest, CopiesTheHeaderAndEachLineWithItsCreditWhenKnown) {
  OnCopyPoem(services, state);
  EXPECT_TRUE(services.CallLog().empty());  // nothing yet
  Show(TwoLines());
  OnCopyPoem(services, state);
  EXPECT_EQ(GbkToUtf8String(services.Clipboard()),
            "姓名：张三\n张灯结彩映楼台，　李白〔唐〕《静夜思》\n三五良宵月满怀。\n");
}

// Each case goes UTF-8 to GBK, through the function, and back, so the replacing is checked on GBK
// bytes. The 35-character name in the last case is cut to its first 32 characters, so none is
// split.
TEST(SuggestedPictureName, TheNameMadeSafeForAFileName) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"张三", "藏头诗-张三.png"},
      {"", "藏头诗-.png"},
      {"../a/b", "藏头诗-.._a_b.png"},
      {"a\\b\tc", "藏头诗-a_b_c.png"},
      // What a file dialog or another system would read otherwise: a quote
      // ends a name, a colon names a stream, * ? < > | are not allowed.
      {"张\"三", "藏头诗-张_三.png"},
      {"张\".bashrc", "藏头诗-张_.bashrc.png"},
      {".hidden", "藏头诗-.hidden.png"},  // the prefix keeps it visible
      {"../张/三\\:*?\"<>|", "藏头诗-.._张_三________.png"},
      {"a\x7f\x01"
       "b",
       "藏头诗-a__b.png"},
      // 乗 ends in the byte of "\\" in GBK: it stays whole.
      {"乗", "藏头诗-乗.png"},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五",
       "藏头诗-一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8String(SuggestedPictureName(Utf8ToGbk(c.name))), c.expected);
  }
}

// An answer without an extension gets ".png" appended, and one ending in ".PNG" is kept as it is.
// An empty answer stops after the ask and returns false. A write the fake refuses is still logged
// as a save but returns false.
TEST_F(PoemMenuTest, SavesWhereThePersonChoosesWithPngAdded) {
  struct Case {
    const char* answer;
    bool writes;
    std::vector<std::string> log;
    bool saved;
  };
  const Case cases[] = {
      {"/tmp/诗.png", true, {"ask 藏头诗-张三.png", "save /tmp/诗.png"}, true},
      {"/tmp/诗.PNG", true, {"ask 藏头诗-张三.png", "save /tmp/诗.PNG"}, true},
      {"/tmp/诗", true, {"ask 藏头诗-张三.png", "save /tmp/诗.png"}, true},
      {"", true, {"ask 藏头诗-张三.png"}, false},  // cancelled
      {"/nowhere/诗.png", false, {"ask 藏头诗-张三.png", "save /nowhere/诗.png"}, false},
  };
  // Without a poem the handler returns false before any dialog is asked.
  EXPECT_FALSE(OnSavePicture(services, state));  // no poem: not even asked
  EXPECT_TRUE(services.CallLog().empty());
  Show(TwoLines());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The log is cleared per case, so each case's expected log holds only its own ask and save.
    services.ClearLog();
    services.SetSaveAnswer(Utf8ToGbk(c.answer), c.writes);
    EXPECT_EQ(OnSavePicture(services, state), c.saved);
    EXPECT_EQ(services.CallLog(), c.log);
  }
}

TEST_F(PoemMenuTest, SavesAndPrintsThePoemItselfWithEveryLineAndItsSources) {
  ShownPoem poem = TwoLines();
  for (const char* line : {"万里长风送秋雁，", "事如春梦了无痕。", "如今直上银河去，"})
    poem.lines.push_back(Utf8ToGbk(line));
  // Growing credits from two entries to five leaves the third and fourth lines uncredited. The
  // fifth line's credit names the same poem as the first line's, and it is listed only once in the
  // picture's credits.
  poem.notes.credits.resize(5);
  poem.notes.credits[3] = LineCredit{"苏轼"_gbk, "宋"_gbk, "正月二十日"_gbk, false};
  poem.notes.credits[4] = LineCredit{"李白"_gbk, "唐"_gbk, "静夜思"_gbk, true};  // named once
  Show(poem);
  services.SetSaveAnswer("/tmp/诗.png"_gbk);
  ASSERT_TRUE(OnSavePicture(services, state));
  const PoemPicture saved = services.Picture();
  EXPECT_EQ(saved.header, "姓名：张三"_gbk);
  EXPECT_EQ(saved.lines, poem.lines);  // all five, not the page on screen
  EXPECT_EQ(saved.name, "张三"_gbk);
  // The picture's credits give poet《title》 without the dynasty, joined by 、.
  EXPECT_EQ(GbkToUtf8String(saved.credits), "李白《静夜思》、苏轼《正月二十日》");

  services.ClearLog();
  // Printing reuses the stored poem: the log shows only "print", with no ask.
  EXPECT_TRUE(OnPrintPicture(services, state));
  EXPECT_EQ(services.CallLog(), FakeServices::Log{"print"});
  EXPECT_EQ(services.Picture().lines.size(), 5u);
}

TEST(CreditRowsOf, ARunOfLinesFromOnePoemIsOneRow) {
  ShownPoem poem{.name = "一二三四五"_gbk, .header = {}, .lines = {}, .notes = {}};
  for (const char* line : {"一甲，", "二乙。", "三丙，", "四丁。", "五戊。"})
    poem.lines.push_back(Utf8ToGbk(line));
  poem.notes.credits = {LineCredit{"李白"_gbk, "唐"_gbk, "甲"_gbk, false, 11},
                        LineCredit{"王维"_gbk, "唐"_gbk, "乙"_gbk, false, 22},
                        LineCredit{"王维"_gbk, "唐"_gbk, "乙"_gbk, false, 22},
                        LineCredit{"王维"_gbk, "唐"_gbk, "乙"_gbk, false, 22}};
  poem.notes.runs = {
      {.first = 2,
       .last = 4,
       .label = "二至四句"_gbk,
       .credit = LineCredit{"王维"_gbk, "唐"_gbk, "送元二使安西"_gbk, false}},
      {.first = 5, .last = 9, .label = "五至九句"_gbk, .credit = std::nullopt}};  // past the end
  const std::vector<CreditRow> rows = CreditRowsOf(poem);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].line, "一甲，"_gbk);
  EXPECT_EQ(rows[0].credit.poem, 11);
  EXPECT_TRUE(rows[0].label.empty());
  EXPECT_EQ(GbkToUtf8String(rows[1].line), "二乙。\n三丙，\n四丁。");
  EXPECT_EQ(rows[1].label, "二至四句"_gbk);
  EXPECT_EQ(rows[1].credit.title, "送元二使安西"_gbk);
  EXPECT_EQ(rows[1].credit.poem, 22);  // the number of its first line
  // A run that names one line only (cut at the poem's end) is that line's row.
  EXPECT_EQ(rows[2].line, "五戊。"_gbk);
  EXPECT_TRUE(rows[2].label.empty());
}

// A line without a credit still gets a row, with an empty poet and title.
TEST_F(PoemMenuTest, TheCreditsDialogListsEveryLine) {
  Show(TwoLines());
  OnShowCredits(services, state);
  const std::vector<CreditRow> rows = services.CreditRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, "张灯结彩映楼台，"_gbk);
  EXPECT_EQ(rows[0].credit.poet, "李白"_gbk);
  EXPECT_EQ(rows[0].credit.dynasty, "唐"_gbk);
  EXPECT_EQ(rows[0].credit.title, "静夜思"_gbk);
  EXPECT_EQ(rows[1].line, "三五良宵月满怀。"_gbk);
  EXPECT_TRUE(rows[1].credit.poet.empty() && rows[1].credit.title.empty());
}

// The page reading "yue" for 月 wins over the table's yuè. Readings are per character of each
// label's text. The header "姓名：张三" gives five readings, with an empty one for the colon. The
// second poem line has eight characters, including its punctuation.
TEST_F(PoemMenuTest, PinyinGoesOnAndOffOverEveryLabelThePageWinningOverTheTable) {
  state.SetReadings(std::make_shared<const ReadingTable>(
      ReadingTable::Parse("张\tzhāng\n三\tsān\n月\tyuè\n满\tmǎn\n怀\thuái\n姓\txìng\n名\tmíng\n")));
  ShownPoem poem = TwoLines();
  poem.notes.readings[1][4] = "yue"_gbk;  // the page's choice for 月
  Show(poem);

  OnShowPinyin(services, state, true);
  EXPECT_TRUE(PoemMenuNow(state).pinyinShown);
  EXPECT_EQ(services.Note(Label::k1).readings,
            (std::vector<Text>{"xìng"_gbk, "míng"_gbk, "", "zhāng"_gbk, "sān"_gbk}));
  const std::vector<Text> line2 = services.Note(Label::k3).readings;
  ASSERT_EQ(line2.size(), 8u);
  EXPECT_EQ(line2[0], "sān"_gbk);
  EXPECT_EQ(line2[4], "yue"_gbk);
  EXPECT_EQ(line2[5], "mǎn"_gbk);
  EXPECT_EQ(line2[6], "huái"_gbk);
  EXPECT_EQ(services.Note(Label::k3).whole, "三五良宵月满怀。"_gbk);
  EXPECT_TRUE(services.Note(Label::k4).readings.empty());  // no third line

  // Turning pinyin off clears the readings on every label but keeps the credit note on the first
  // line's label.
  OnShowPinyin(services, state, false);
  EXPECT_FALSE(PoemMenuNow(state).pinyinShown);
  for (Label label : {Label::k1, Label::k2, Label::k3})
    EXPECT_TRUE(services.Note(label).readings.empty()) << testing::LabelName(label);
  EXPECT_EQ(services.Note(Label::k2).credit, "李白〔唐〕《静夜思》"_gbk);
}

// With no table file, the state still holds a table, but an empty one. Only the page's own reading
// for 月 shows, and 三 gets an empty reading.
TEST_F(PoemMenuTest, WithoutATableBesideTheProgramPinyinDrawsPlainText) {
  Show(TwoLines());
  OnShowPinyin(services, state, true);  // no pinyin.txt beside the test program
  ASSERT_TRUE(state.Readings());
  EXPECT_EQ(state.Readings()->size(), 0u);
  const std::vector<Text> line2 = services.Note(Label::k3).readings;
  ASSERT_EQ(line2.size(), 8u);
  EXPECT_EQ(line2[4], "yuè"_gbk);  // the page's reading still shows
  EXPECT_EQ(line2[0], Text());
}

}  // namespace
}  // namespace cangtou
