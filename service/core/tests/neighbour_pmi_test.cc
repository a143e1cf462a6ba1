#include "service/core/tools/neighbour_pmi.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/core/tests/test_util.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;

std::vector<std::uint16_t> Codes(const VerseIndex& index, int length, std::uint32_t place) {
  std::uint16_t buf[7];
  const auto c = index.LineCodes(length, index.RunLine(length, place), buf);
  return {c.begin(), c.end()};
}

// Each half counts the neighbouring lines of its own run poems only.
TEST(NeighbourModel, EachHalfCountsItsOwnPoems) {
  const VerseIndex& index = Fixture();
  for (int length : {5, 7}) {
    std::uint64_t pairs[2] = {0, 0};
    for (std::uint32_t r = 0; r < index.RunPoemCount(length); ++r)
      pairs[r % 2] += index.RunPoemAt(length, r).count - 1;
    const HeldOutModel m = CountHeldOut(index, length);
    EXPECT_EQ(m.half[0].pairs, pairs[0]);
    EXPECT_EQ(m.half[1].pairs, pairs[1]);
    EXPECT_TRUE(std::is_sorted(m.half[0].keys.begin(), m.half[0].keys.end()));
    EXPECT_GT(m.half[0].keys.size(), 0u);
  }
}

// A join's score does not hang on the order of its lines nor on the
// characters at the left-out place; characters never seen together give 0.
TEST(NeighbourModel, JoinScoreIsSymmetricSkipsThePlaceAndKnowsNothingUnseen) {
  const VerseIndex& index = Fixture();
  const HeldOutModel m = CountHeldOut(index, 7);
  int positive = 0;
  for (std::uint32_t r = 0; r < index.RunPoemCount(7); ++r) {
    const auto poem = index.RunPoemAt(7, r);
    for (std::uint32_t k = 0; k + 1 < poem.count; ++k) {
      auto a = Codes(index, 7, poem.first + k), b = Codes(index, 7, poem.first + k + 1);
      // Scored by the half that holds the poem, so the model has seen it.
      const double score = JoinScore(m.half[r % 2], a, b, 0);
      EXPECT_DOUBLE_EQ(score, JoinScore(m.half[r % 2], b, a, 0));
      EXPECT_GE(score, 0);
      positive += score > 0;
      auto a2 = a, b2 = b;
      a2[0] = b2[0] = a[3];
      EXPECT_DOUBLE_EQ(score, JoinScore(m.half[r % 2], a2, b2, 0));
    }
  }
  EXPECT_GT(positive, 0);
  // Characters of GB2312's last row stand in no fixture line.
  const std::vector<std::uint16_t> odd = {0xF7A1, 0xF7A2, 0xF7A3, 0xF7A4, 0xF7A5, 0xF7A6, 0xF7A7};
  const std::vector<std::uint16_t> other = {0xF7B1, 0xF7B2, 0xF7B3, 0xF7B4, 0xF7B5, 0xF7B6, 0xF7B7};
  EXPECT_EQ(JoinScore(m.half[0], odd, other, -1), 0);
  EXPECT_EQ(HeldOutScore(m, odd, other, -1, {}), 0);
}

}  // namespace
}  // namespace cangtou::poemsvc
