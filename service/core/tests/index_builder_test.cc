#include "service/core/index_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "service/core/tests/test_util.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = (fs::temp_directory_path() / ("poemcore_build_" + std::to_string(::getpid()) + ".idx"))
               .string();
  }
  void TearDown() override { fs::remove(out_); }
  std::string out_;
};

TEST_F(BuildTest, BuildsTheFixtureCorpus) {
  const auto built =
      BuildVerseIndex({.corpusDir = FIXTURE_CORPUS, .corpusVersion = "test 1"}, out_);
  ASSERT_TRUE(built) << built.error();
  const IndexStats& st = *built;
  EXPECT_EQ(st.files, 8u);
  EXPECT_EQ(st.poems, 252u);
  EXPECT_GE(st.droppedNotGbk, 1u);  // the line with U+2000B among them
  EXPECT_GT(st.regulated5, st.lines5 / 2);
  EXPECT_FALSE(fs::exists(out_ + ".tmp"));
  auto index = VerseIndex::Open(out_);
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->corpusVersion(), "test 1");
  EXPECT_EQ(index->lineCount(5), st.lines5);
  EXPECT_EQ(index->fileSize(), st.bytes);

  // Nothing but real 5- and 7-character lines: the six-character piece and
  // the ellipsis of the fixture are absent, and every character is Han.
  for (int length : {5, 7}) {
    for (std::uint32_t line = 0; line < index->lineCount(length); ++line) {
      std::uint16_t buf[7];
      for (std::uint16_t g : index->LineCodes(length, line, buf)) {
        const char32_t c = index->ToUnicode(g);
        EXPECT_TRUE(c >= 0x3400 && c <= 0x9FFF) << std::hex << static_cast<std::uint32_t>(c);
      }
    }
  }
  // A line in a Tang and a Song poem is filed once, credited to the Tang
  // one; the line with a character outside GBK is not filed at all.
  auto text = [&](std::uint32_t p) { return testing::LineText(*index, 5, p & format::kLineMask); };
  int qinchuan = 0;
  for (std::uint32_t p : index->Postings(5, 0, testing::Gbk(*index, U'秦'))) {
    if (text(p) != U"秦川雄帝宅") continue;
    ++qinchuan;
    EXPECT_EQ(index->AttributionOf(5, p & format::kLineMask).dynasty, "唐");
  }
  EXPECT_EQ(qinchuan, 1);
  for (std::uint32_t p : index->Postings(5, 4, testing::Gbk(*index, U'秀')))
    EXPECT_NE(text(p).substr(1), U"山青且秀");
  // A line with 囗 for a lost character is not the poet's: never filed,
  // and its poem, missing a line, gives no run.
  EXPECT_EQ(st.droppedPlaceholders, 1u);
  for (std::uint32_t line = 0; line < index->lineCount(7); ++line)
    EXPECT_EQ(testing::LineText(*index, 7, line).find(U'囗'), std::u32string::npos);
  for (std::uint32_t p : index->RunPostings(7, 0, testing::Gbk(*index, U'明')))
    EXPECT_NE(testing::LineText(*index, 7, index->RunLine(7, p)), U"明月清风共一川");
  bool flowing = false;  // its partner line is kept
  for (std::uint32_t p : index->Postings(5, 4, testing::Gbk(*index, U'声')))
    flowing |= text(p) == U"流水去无声";
  EXPECT_TRUE(flowing);
}

// The other collections follow the shi, credited with poet, dynasty and
// title (a ci's tune when it has no title); editors' asides, remarks and
// notes stay out; variant forms are folded to the standard ones.
TEST_F(BuildTest, TakesTheOtherCollectionsAfterTheShi) {
  const auto built = BuildVerseIndex({.corpusDir = FIXTURE_CORPUS}, out_);
  ASSERT_TRUE(built) << built.error();
  auto index = VerseIndex::Open(out_);
  ASSERT_TRUE(index) << index.error();
  EXPECT_LT(index->shiLineCount(5), index->lineCount(5));
  EXPECT_LT(index->shiLineCount(7), index->lineCount(7));
  struct Found {
    std::string author, dynasty, title;
    std::uint32_t line;
  };
  std::map<std::u32string, Found> lines;
  for (int length : {5, 7}) {
    for (std::uint32_t line = 0; line < index->lineCount(length); ++line) {
      const std::u32string t = testing::LineText(*index, length, line);
      const auto a = index->AttributionOf(length, line);
      lines[t] = {std::string(a.author), std::string(a.dynasty), std::string(a.title), line};
    }
  }
  const struct {
    std::u32string line;
    const char *author, *dynasty, *title;
  } rows[] = {
      {U"一曲新词酒一杯", "测试丙", "宋", "浣溪沙"},
      {U"小园香径独徘徊", "测试丙", "宋", "浣溪沙"},  // the bracketed aside cut out
      {U"岁暮隐居山月明", "测试丁", "宋", "菩萨蛮"},  // 歳 隠 folded
      {U"青山高处雁来迟", "测试丁", "宋", "菩萨蛮"},  // 髙 folded
      {U"莺啼溪上柳如烟", "测试丁", "宋", "菩萨蛮"},  // 鶑 谿 folded by our own table
      {U"暮色绕郊坰", "测试丁", "宋", "菩萨蛮"},      // 坰 kept: its old form 冂 is a component
      {U"谁谓雀无角", "佚名", "先秦", "诗经·行露"},
      {U"望天兮长叹", "王褒", "汉", "楚辞·九怀·测试"},
      {U"关东有义士", "曹操", "汉", "蒿里行"},
      {U"身向榆关那畔行", "纳兰性德", "清", "长相思·山一程"},
      {U"秦川雄帝宅", "太宗皇帝", "唐", "帝京篇十首 一"},  // also in a ci: the shi keeps it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Utf8(row.line));
    auto it = lines.find(row.line);
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->second.author, row.author);
    EXPECT_EQ(it->second.dynasty, row.dynasty);
    EXPECT_EQ(it->second.title, row.title);
    const bool shi = std::string_view(row.dynasty) == "唐";
    EXPECT_EQ(it->second.line < index->shiLineCount(static_cast<int>(row.line.size())), shi);
  }
  for (const std::u32string absent :
       {U"刚填好的词", U"此词一作晏", U"歳暮隠居山月明", U"鶑啼谿上柳如烟", U"冂则天气下降也"})
    EXPECT_FALSE(lines.contains(absent)) << testing::Utf8(absent);
}

TEST_F(BuildTest, ReportsWhatIsMissing) {
  const struct {
    IndexSources sources;
    std::string out, reason;
  } rows[] = {
      {{.corpusDir = "/nonexistent"}, out_, "poet.tang"},
      {{.corpusDir = FIXTURE_CORPUS, .unihanDir = "/nonexistent"}, out_, "Unihan"},
      {{.corpusDir = FIXTURE_CORPUS}, "/nonexistent/dir/x.idx", "cannot write"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reason);
    const auto built = BuildVerseIndex(r.sources, r.out);
    EXPECT_FALSE(built);
    EXPECT_NE(built.error().find(r.reason), std::string::npos) << built.error();
  }
  EXPECT_FALSE(fs::exists(out_));
}

// A shi file's tone marks that cannot be read used to be passed over in
// silence, leaving its lines without their own tones: the build now fails
// and names the file.
TEST_F(BuildTest, ReportsToneMarksItCannotRead) {
  const fs::path corpus =
      fs::temp_directory_path() / ("poemcore_strains_" + std::to_string(::getpid()));
  const fs::path marks = corpus / "dist" / "strains" / "json" / "poet.tang.0.json";
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string reason;
  } rows[] = {
      {"malformed", [&] { std::ofstream(marks) << R"([{"strains": ["平平)"; },
       "poet.tang.0.json: "},
      {"a folder in its place",
       [&] {
         fs::remove(marks);
         fs::create_directory(marks);
       },
       "cannot read the tone marks"},
      {"missing", [&] { fs::remove(marks); }, "cannot read the tone marks"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(corpus);
    fs::copy(FIXTURE_CORPUS, corpus, fs::copy_options::recursive);
    r.spoil();
    const auto built = BuildVerseIndex({.corpusDir = corpus.string()}, out_);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().find(r.reason), std::string::npos) << built.error();
    EXPECT_NE(built.error().find("poet.tang.0.json"), std::string::npos) << built.error();
    EXPECT_FALSE(fs::exists(out_));
  }
  fs::remove_all(corpus);
}

}  // namespace
}  // namespace cangtou::poemsvc
