#include "service/core/index_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  IndexStats st;
  std::string error;
  ASSERT_TRUE(
      BuildVerseIndex({.corpusDir = FIXTURE_CORPUS, .corpusVersion = "test 1"}, out_, &st, &error))
      << error;
  EXPECT_EQ(st.files, 8u);
  EXPECT_EQ(st.poems, 251u);
  EXPECT_GE(st.droppedNotGbk, 1u);  // the line with U+2000B among them
  EXPECT_GT(st.regulated5, st.lines5 / 2);
  EXPECT_FALSE(fs::exists(out_ + ".tmp"));
  auto index = VerseIndex::Open(out_, &error);
  ASSERT_TRUE(index) << error;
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
  auto text = [&](std::uint32_t p) {
    std::uint16_t buf[7];
    std::u32string t;
    for (std::uint16_t g : index->LineCodes(5, p & format::kLineMask, buf))
      t += index->ToUnicode(g);
    return t;
  };
  int qinchuan = 0;
  for (std::uint32_t p : index->Postings(5, 0, testing::Gbk(*index, U'秦'))) {
    if (text(p) != U"秦川雄帝宅") continue;
    ++qinchuan;
    EXPECT_EQ(index->AttributionOf(5, p & format::kLineMask).dynasty, "唐");
  }
  EXPECT_EQ(qinchuan, 1);
  for (std::uint32_t p : index->Postings(5, 4, testing::Gbk(*index, U'秀')))
    EXPECT_NE(text(p).substr(1), U"山青且秀");
  bool flowing = false;  // its partner line is kept
  for (std::uint32_t p : index->Postings(5, 4, testing::Gbk(*index, U'声')))
    flowing |= text(p) == U"流水去无声";
  EXPECT_TRUE(flowing);
}

TEST_F(BuildTest, ReportsWhatIsMissing) {
  std::string error;
  EXPECT_FALSE(BuildVerseIndex({.corpusDir = "/nonexistent"}, out_, nullptr, &error));
  EXPECT_NE(error.find("poet.tang"), std::string::npos) << error;
  EXPECT_FALSE(BuildVerseIndex({.corpusDir = FIXTURE_CORPUS, .unihanDir = "/nonexistent"}, out_,
                               nullptr, &error));
  EXPECT_NE(error.find("Unihan"), std::string::npos) << error;
  EXPECT_FALSE(
      BuildVerseIndex({.corpusDir = FIXTURE_CORPUS}, "/nonexistent/dir/x.idx", nullptr, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(out_));
}

}  // namespace
}  // namespace cangtou::poemsvc
