#include "service/core/rhyme.h"

#include <gtest/gtest.h>

namespace cangtou::poemsvc {
namespace {

// The spelling rules pinyin hides a final behind, each of which once put a
// syllable in the wrong class: y/w standing for i/u/ü, u after j q x being
// ü, the apical i of zhi chi shi ri zi ci si, iou/uei/uen written iu/ui/un,
// er, tone marks on ü, tone digits, and what is not a syllable at all.
TEST(RhymeClassOfPinyin, UndoesTheSpellingRules) {
  struct Row {
    const char* pinyin;
    int cls;
  } rows[] = {
      {"yuè", 3},  {"yún", 9},   {"yī", 12},   {"yōu", 7},  {"yáng", 10}, {"wū", 14},
      {"wēi", 5},  {"wēng", 11}, {"jū", 12},   {"quán", 8}, {"xué", 3},   {"lǜ", 12},
      {"lüè", 3},  {"zhī", 13},  {"cí", 13},   {"jī", 12},  {"liú", 7},   {"guī", 5},
      {"chūn", 9}, {"ér", 12},   {"shu4", 14}, {"", 0},     {"hm", 0},    {"x!", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pinyin);
    EXPECT_EQ(RhymeClassOfPinyin(r.pinyin), r.cls);
  }
}

// A character's tone from the corpus's marks: a clear majority decides; a
// reading split about evenly is either; too few or tied marks leave it to
// Mandarin.
TEST(ToneFromMarks, MajorityEitherOrMandarin) {
  struct Row {
    unsigned level, oblique;
    Tone fallback, expected;
  } rows[] = {
      {90, 10, Tone::kOblique, Tone::kLevel}, {5, 40, Tone::kLevel, Tone::kOblique},
      {60, 40, Tone::kLevel, Tone::kEither},  {34, 66, Tone::kLevel, Tone::kEither},
      {30, 70, Tone::kLevel, Tone::kOblique}, {1, 1, Tone::kLevel, Tone::kLevel},
      {0, 0, Tone::kOblique, Tone::kOblique}, {1, 0, Tone::kOblique, Tone::kLevel},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.level << "/" << r.oblique);
    EXPECT_EQ(ToneFromMarks(r.level, r.oblique, r.fallback), r.expected);
  }
  EXPECT_TRUE(ToneFits(Tone::kEither, Tone::kLevel));
  EXPECT_TRUE(ToneFits(Tone::kOblique, Tone::kEither));
  EXPECT_FALSE(ToneFits(Tone::kOblique, Tone::kLevel));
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
