/*
 * Table tests for RunLabel, which names a run of display lines in Chinese numerals, and for
 * SourceCredit, which joins poet, dynasty and title into one credit string.
 */
#include "service/core/credit.h"

#include <gtest/gtest.h>

#include <string>

namespace cangtou::poemsvc {
namespace {

TEST(RunLabel, NamesTheDisplayLinesInChineseNumerals) {
  const struct {
    int first, count;
    const char* label;
  } rows[] = {
      {1, 3, "二至四句"},      {2, 2, "三、四句"},        {0, 4, "一至四句"},
      {4, 4, "五至八句"},      {0, 2, "一、二句"},        {6, 2, "七、八句"},
      {8, 2, "九、十句"},      {9, 2, "十、十一句"},      {10, 6, "十一至十六句"},
      {13, 3, "十四至十六句"}, {18, 3, "十九至二十一句"}, {3, 1, "四句"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + "+" + std::to_string(row.count));
    // first is zero-based and count is the run's length, so {1, 3} names lines two to four as
    // 二至四句. Two lines are joined with 、, and a single line stands alone.
    EXPECT_EQ(RunLabel(row.first, row.count), row.label);
  }
}

TEST(SourceCredit, PoetDynastyAndTheShownTitle) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "长";
  std::string cut;
  // The expected cut keeps kShownTitleLength - 1 characters, counted as characters rather than
  // UTF-8 bytes, before the ellipsis.
  for (std::size_t i = 0; i + 1 < kShownTitleLength; ++i) cut += "长";
  const struct {
    std::string author, dynasty, title, credit;
  } rows[] = {
      {"李白", "唐", "静夜思", "李白〔唐〕《静夜思》"},
      {"李白", "", "静夜思", "李白《静夜思》"},
      {"", "", "无题", "《无题》"},
      {"佚名", "", "", "佚名"},
      {"", "唐", "", "出处不详"},  // a dynasty alone names no source
      {"", "", "", "出处不详"},
      {"苏轼", "宋", thirty, "苏轼〔宋〕《" + cut + "…》"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.credit);
    EXPECT_EQ(SourceCredit(row.author, row.dynasty, row.title), row.credit);
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
