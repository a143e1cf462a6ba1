#include "service/core/rhyme.h"

#include <gtest/gtest.h>

namespace cangtou::poemsvc {
namespace {

// The fourteen rhymes, one row per interesting spelling rule.
TEST(RhymeClassOfPinyin, MapsFinalsToTheFourteenRhymes) {
  struct Row {
    const char* pinyin;
    int cls;
  } rows[] = {
      {"mā", 1},     {"jiā", 1},   {"huā", 1},   {"bō", 2},    {"gē", 2},     {"guó", 2},
      {"xié", 3},    {"yuè", 3},   {"jué", 3},   {"lüè", 3},   {"kāi", 4},    {"huái", 4},
      {"fēi", 5},    {"guī", 5},   {"wēi", 5},   {"gāo", 6},   {"yáo", 6},    {"lóu", 7},
      {"liú", 7},    {"yōu", 7},   {"shān", 8},  {"tiān", 8},  {"yuán", 8},   {"quán", 8},
      {"chūn", 9},   {"yún", 9},   {"jūn", 9},   {"rén", 9},   {"wén", 9},    {"zhāng", 10},
      {"guāng", 10}, {"yáng", 10}, {"qīng", 11}, {"dōng", 11}, {"xiōng", 11}, {"wēng", 11},
      {"yī", 12},    {"qí", 12},   {"ér", 12},   {"yú", 12},   {"lǜ", 12},    {"jū", 12},
      {"zhī", 13},   {"shí", 13},  {"cí", 13},   {"rì", 13},   {"hú", 14},    {"wū", 14},
      {"shu4", 14},  {"yu2", 12},  {"", 0},      {"hm", 0},    {"x!", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pinyin);
    EXPECT_EQ(RhymeClassOfPinyin(r.pinyin), r.cls);
  }
}

TEST(MandarinToneOfPinyin, FirstTwoTonesAreLevel) {
  EXPECT_EQ(MandarinToneOfPinyin("zhāng"), Tone::kLevel);
  EXPECT_EQ(MandarinToneOfPinyin("míng"), Tone::kLevel);
  EXPECT_EQ(MandarinToneOfPinyin("lǐ"), Tone::kOblique);
  EXPECT_EQ(MandarinToneOfPinyin("yuè"), Tone::kOblique);
  EXPECT_EQ(MandarinToneOfPinyin("ma"), Tone::kOblique);  // neutral
  EXPECT_EQ(MandarinToneOfPinyin("ren2"), Tone::kLevel);
  EXPECT_EQ(MandarinToneOfPinyin(""), Tone::kUnknown);
}

TEST(RhymeClassName, NamesEveryClass) {
  EXPECT_EQ(RhymeClassName(1), "麻");
  EXPECT_EQ(RhymeClassName(10), "唐");
  EXPECT_EQ(RhymeClassName(14), "姑");
  EXPECT_EQ(RhymeClassName(0), "");
  EXPECT_EQ(RhymeClassName(15), "");
}

}  // namespace
}  // namespace cangtou::poemsvc
