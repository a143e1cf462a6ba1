#include "service/core/plainness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "service/core/tests/test_util.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::GbkCodes;

TEST(Plainness, CommonCharactersOutscoreRareOnesAndTheNameIsLeftOut) {
  const VerseIndex& index = Fixture();
  const auto common = GbkCodes(index, U"山人");
  const auto rare = GbkCodes(index, U"罍螭");
  ASSERT_TRUE(common[0] && common[1] && rare[0] && rare[1]);
  EXPECT_GT(Plainness(index, common, -1), Plainness(index, rare, -1) + 1.f);
  // The forced name character does not count, wherever it stands.
  const auto named = GbkCodes(index, U"螭山人");
  EXPECT_FLOAT_EQ(Plainness(index, named, 0), Plainness(index, common, -1));
  // Nothing left to judge, or a code no line holds: 0, never a fault.
  EXPECT_EQ(Plainness(index, GbkCodes(index, U"山"), 0), 0.f);
  EXPECT_EQ(Plainness(index, {}, -1), 0.f);
  const std::vector<std::uint16_t> unknown = {0, 0xFFFF};
  EXPECT_EQ(Plainness(index, unknown, -1), 0.f);
}

// Lines blind readers called obscure or senseless against lines of poems
// they rated whole (the head left out, as for a name line).
TEST(Plainness, ReadersObscureLinesScoreBelowPlainOnes) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index) << index.error();
  const struct {
    std::u32string_view obscure, plain;
  } rows[] = {
      {U"伦杀淮南炎杀攸", U"路入风篁上翠微"},
      {U"滢侍虽然胜左迁", U"丁香树下共论心"},
      {U"薇屯正自忧无给", U"莫言胡越方成别"},
      {U"琦不押班婴众怒", U"钱塘湖上剩烟霞"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Utf8(r.obscure));
    EXPECT_LT(Plainness(*index, GbkCodes(*index, r.obscure), 0),
              Plainness(*index, GbkCodes(*index, r.plain), 0));
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
