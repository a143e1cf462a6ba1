#include "service/core/season.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/core/tests/test_util.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::GbkCodes;

TEST(Seasons, ALineNamesTheSeasonsOfItsSigns) {
  const VerseIndex& index = Fixture();
  const SeasonSigns signs = SeasonSignsOf(index);
  const struct {
    std::u32string_view line;
    int skip;
    Seasons expected;
  } rows[] = {
      {U"春风又绿江南岸", -1, kSpring},
      {U"停车坐爱枫林晚", -1, kAutumn},
      {U"月落乌啼霜满天", -1, kAutumn | kWinter},
      {U"独钓寒江雪", -1, kWinter},
      {U"白日依山尽", -1, 0},  // no sign a reader takes for one season alone
      {U"两个黄鹂鸣翠柳", -1, kSpring},
      {U"接天莲叶无穷碧", -1, kSummer},
      {U"稻花香里说丰年", -1, 0},  // 花 blooms in every season
      {U"秋风春草两相宜", -1, kSpring | kAutumn},
      // The name's character put into a line says nothing of the line.
      {U"秋风吹不尽", 0, 0},
      // Traditional forms are signs too: 鶯 is 莺.
      {U"千里鶯啼綠映紅", -1, kSpring},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Utf8(r.line));
    EXPECT_EQ(SeasonsOf(signs, GbkCodes(index, r.line), r.skip), r.expected);
  }
}

TEST(Seasons, OnlyLinesNamingSeasonsTheOtherLacksClash) {
  EXPECT_TRUE(SeasonsClash(kSpring, kAutumn));
  EXPECT_TRUE(SeasonsClash(kSpring, kAutumn | kWinter));  // 春 against 霜
  EXPECT_FALSE(SeasonsClash(kSpring, kSpring | kAutumn));
  EXPECT_FALSE(SeasonsClash(kWinter, kWinter | kSpring));  // 梅 in a snow poem
  EXPECT_FALSE(SeasonsClash(0, kAutumn));
  EXPECT_FALSE(SeasonsClash(kSummer, 0));
}

}  // namespace
}  // namespace cangtou::poemsvc
