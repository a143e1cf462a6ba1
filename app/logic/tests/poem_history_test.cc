/*
 * Checks the poem history file: the text format round-trips, damaged text is rejected, and the
 * list keeps only the newest entries across reopening. A damaged file is moved aside intact, and
 * left in place when it cannot be moved. Each test works in its own temporary folder. Poem and
 * Describe build a sample poem and flatten an entry into one comparable string.
 */
#include "app/logic/poem_history.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/logic/user_files.h"
#include "text/codec.h"

namespace cangtou {
namespace {

namespace fs = std::filesystem;

// The first line carries a credit and the second has none, so both credit forms go through the
// file.
ShownPoem Poem(const std::string& name) {
  ShownPoem poem{.name = Utf8ToGbk(name),
                 .header = Utf8ToGbk("姓名：" + name),
                 .lines = {"张灯结彩映楼台，"_gbk, "三五良宵月满怀。"_gbk},
                 .notes = {}};
  poem.notes.credits = {LineCredit{"李白"_gbk, "唐"_gbk, "静夜思"_gbk, false, 12345}, std::nullopt};
  return poem;
}

// Credit text and number are added only for lines that have a credit, so a lost or invented credit
// changes the string.
std::string Describe(const HistoryEntry& e) {
  std::string s =
      e.time + "|" + GbkToUtf8String(e.poem.name) + "|" + GbkToUtf8String(e.poem.header);
  for (std::size_t i = 0; i < e.poem.lines.size(); ++i) {
    s += "|" + GbkToUtf8String(e.poem.lines[i]);
    if (i < e.poem.notes.credits.size() && e.poem.notes.credits[i])
      s += "=" + GbkToUtf8String(CreditText(*e.poem.notes.credits[i])) + "#" +
           std::to_string(e.poem.notes.credits[i]->poem);
  }
  return s;
}

class PoemHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests apart; removing first clears
    // anything left by an earlier crash.
    folder = fs::temp_directory_path() /
             ("cangtou-history-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "history.txt").string();
  }
  void TearDown() override { fs::remove_all(folder); }
  void Write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

  fs::path folder;
  std::string path;
};

TEST_F(PoemHistoryTest, TheFileReadsBackAsItWasWritten) {
  const std::vector<HistoryEntry> entries = {{"2026-12-13 09:30", Poem("张三")},
                                             {"2026-12-13 09:31", Poem("李\t四")}};
  const std::string file = FormatHistory(entries);
  // The file opens with the format line "cangtou-history 1", then one record per entry.
  EXPECT_TRUE(file.starts_with("cangtou-history 1\npoem 2026-12-13 09:30\nname 张三\n"));
  EXPECT_NE(file.find("line 张灯结彩映楼台，\t李白〔唐〕《静夜思》\t12345\n"), std::string::npos);
  // A line with no credit still ends its text field with a tab, leaving the credit empty.
  EXPECT_NE(file.find("line 三五良宵月满怀。\t\n"), std::string::npos);
  const auto back = ParseHistory(file);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ(Describe((*back)[0]), Describe(entries[0]));
  // A tab in the name would split the fields, so it reads back as a space.
  EXPECT_EQ(GbkToUtf8String((*back)[1].poem.name), "李 四");  // a tab cannot split a field
}

TEST_F(PoemHistoryTest, ADamagedFileIsToldApart) {
  const std::string good = FormatHistory({{"t", Poem("张三")}});
  const std::string cases[] = {
      "",                                                            // not even the first line
      "cangtou-history 2\n",                                         // another format
      good.substr(0, good.size() - 4),                               // the last record never ends
      "cangtou-history 1\npoem t\nheader x\nend\n",                  // a field missing
      "cangtou-history 1\npoem t\nname a\nheader b\nline x\nend\n",  // no tab
      "cangtou-history 1\npoem t\nname a\nheader b\nline x\t\t12a\nend\n",  // not a number
      "cangtou-history 1\ngarbage\n",
  };
  for (const std::string& c : cases) EXPECT_FALSE(ParseHistory(c).has_value()) << c;
  EXPECT_TRUE(ParseHistory("cangtou-history 1\n").has_value());  // empty is fine
  // 18 is the length of "cangtou-history 1\n"; CRLF endings and a blank line before the records
  // still parse.
  EXPECT_TRUE(ParseHistory("cangtou-history 1\r\n\r\n" + good.substr(18)).has_value());
}

TEST_F(PoemHistoryTest, AddsNewestFirstKeepsTheLastHundredAndSurvivesARestart) {
  {
    PoemHistory history(path);
    EXPECT_FALSE(history.Load().damaged);  // no file yet
    // After 105 additions only 名5 to 名104 remain, newest first.
    for (int i = 0; i < 105; ++i) ASSERT_TRUE(history.Add(Poem("名" + std::to_string(i)), "t"));
  }
  PoemHistory again(path);
  EXPECT_FALSE(again.Load().damaged);
  const auto entries = again.NewestFirst();
  ASSERT_EQ(entries.size(), kMostHistoryEntries);
  EXPECT_EQ(GbkToUtf8String(entries.front().poem.name), "名104");
  EXPECT_EQ(GbkToUtf8String(entries.back().poem.name), "名5");
  EXPECT_EQ(entries.front().poem.notes.credits[0]->poem, 12345);
}

TEST_F(PoemHistoryTest, APoemAddedBeforeTheLoadDoesNotWipeTheFile) {
  Write(FormatHistory({{"t", Poem("旧")}}));
  PoemHistory history(path);
  // Adding before Load writes nothing, yet the poem is kept and written after Load, ahead of the
  // old entry.
  EXPECT_FALSE(history.Add(Poem("新"), "t"));  // not written yet
  EXPECT_FALSE(history.Load().damaged);
  PoemHistory again(path);
  again.Load();
  const auto entries = again.NewestFirst();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(GbkToUtf8String(entries[0].poem.name), "新");
  EXPECT_EQ(GbkToUtf8String(entries[1].poem.name), "旧");
}

TEST_F(PoemHistoryTest, ADamagedFileIsSetAsideWholeNeverLost) {
  const std::string damaged = "cangtou-history 1\npoem t\nname 张三\n半截";
  Write(damaged);
  PoemHistory history(path);
  const HistoryLoad load = history.Load();
  EXPECT_TRUE(load.damaged);
  ASSERT_FALSE(load.setAside.empty());
  // The set-aside copy matches the damaged bytes exactly.
  EXPECT_EQ(ReadUserFile(load.setAside, 1 << 20), damaged);  // kept byte for byte
  EXPECT_TRUE(history.NewestFirst().empty());
  EXPECT_TRUE(history.Add(Poem("新"), "t"));  // a new file begins
  // The next Add starts a new, valid file at the original path.
  EXPECT_TRUE(ParseHistory(*ReadUserFile(path, 1 << 20)).has_value());
}

TEST_F(PoemHistoryTest, ADamagedFileThatCannotBeMovedIsLeftAlone) {
  Write("not a history");
  // A folder already where it would go (the stamp is the minute: the next
  // one too, should the clock turn meanwhile) keeps the rename from happening.
  for (const std::string& stamp : {HistoryTimeNow(), [] {
                                     // The next minute's stamp is blocked too, so the rename still
                                     // fails if the clock passes a minute boundary during the
                                     // test.
                                     const std::time_t next = std::time(nullptr) + 60;
                                     std::tm local{};
                                     localtime_r(&next, &local);
                                     char text[32];
                                     std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M", &local);
                                     return std::string(text);
                                   }()}) {
    std::string name = stamp;
    // Spaces and colons in the stamp become dashes, as in the set-aside name.
    for (char& c : name)
      if (c == ' ' || c == ':') c = '-';
    fs::create_directories(path + ".damaged-" + name + "/full");
  }
  PoemHistory history(path);
  const HistoryLoad load = history.Load();
  EXPECT_TRUE(load.damaged);
  EXPECT_TRUE(load.setAside.empty());
  // A damaged file left in place is never overwritten by Add.
  EXPECT_FALSE(history.Add(Poem("新"), "t"));
  EXPECT_EQ(ReadUserFile(path, 1 << 20), "not a history");
}

}  // namespace
}  // namespace cangtou
