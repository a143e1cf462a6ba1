#include "service/server/whole_poem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/core/tests/test_util.h"
#include "service/server/tests/fixture_poems.h"
#include "service/server/unicode.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::PoemCredited;

std::vector<std::string> Utf8Lines(const WholePoem& poem) {
  std::vector<std::string> lines;
  for (const std::u32string& line : poem.lines) lines.push_back(ToUtf8(line));
  return lines;
}

// The expected lines are the fixture corpus's, in simplified characters.
TEST(WholePoemOf, GivesTheLinesTheIndexHoldsOfThePoem) {
  const struct {
    const char *author, *dynasty, *title;
    std::vector<std::string> lines;
  } rows[] = {
      // A whole poem of 5-character lines, every line in order.
      {"太宗皇帝",
       "唐",
       "帝京篇十首 一",
       {"秦川雄帝宅", "函谷壮皇居", "绮殿千寻起", "离宫百雉余", "连甍遥接汉", "飞观迥凌虚",
        "云日隐层阙", "风烟出绮疏"}},
      // 7-character lines.
      {"黄滔",
       "唐",
       "灵均",
       {"莫问灵均昔日游", "江蓠春尽岸枫秋", "至今此事何人雪", "月照楚山湘水流"}},
      // No whole poem (a ci with a lost character): the lines the index
      // holds, 5-character ones first though the poem ends with it.
      {"测试丁",
       "宋",
       "菩萨蛮",
       {"暮色绕郊坰", "岁暮隐居山月明", "青山高处雁来迟", "莺啼溪上柳如烟"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    const auto number = PoemCredited(Fixture(), row.author, row.title);
    ASSERT_TRUE(number);
    const auto poem = WholePoemOf(Fixture(), *number);
    ASSERT_TRUE(poem);
    EXPECT_EQ(poem->poem, *number);
    EXPECT_EQ(poem->author, row.author);
    EXPECT_EQ(poem->dynasty, row.dynasty);
    EXPECT_EQ(poem->title, row.title);
    EXPECT_EQ(Utf8Lines(*poem), row.lines);
  }
}

// Every poem number from 1 to the count gives lines of 5 or 7 characters;
// 0 and numbers beyond give none.
TEST(WholePoemOf, EveryPoemInRangeAndNoneBeyond) {
  const VerseIndex& index = Fixture();
  ASSERT_GT(index.poemCount(), 0u);
  for (std::uint32_t poem = 1; poem <= index.poemCount(); ++poem) {
    SCOPED_TRACE(poem);
    const auto whole = WholePoemOf(index, poem);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->lines.empty());
    for (const std::u32string& line : whole->lines)
      EXPECT_TRUE(line.size() == 5 || line.size() == 7) << ToUtf8(line);
  }
  EXPECT_FALSE(WholePoemOf(index, 0));
  EXPECT_FALSE(WholePoemOf(index, index.poemCount() + 1));
  EXPECT_FALSE(WholePoemOf(index, UINT32_MAX));
}

}  // namespace
}  // namespace cangtou::poemsvc
