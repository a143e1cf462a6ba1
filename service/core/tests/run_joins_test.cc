#include "service/core/tools/run_joins.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/core/splitmix.h"
#include "service/core/tests/test_util.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::LineText;

// The plain answer: some place holds line a and the next place of the same
// run poem line b.
bool FollowsAnywhere(const VerseIndex& index, int length, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t n = index.RunPoemCount(length);
  for (std::uint32_t r = 0; r < n; ++r) {
    const auto poem = index.RunPoemAt(length, r);
    for (std::uint32_t k = 0; k + 1 < poem.count; ++k)
      if (index.RunLine(length, poem.first + k) == a &&
          index.RunLine(length, poem.first + k + 1) == b)
        return true;
  }
  return false;
}

// Every pair of neighbouring lines of every run poem is found, with its
// poem among those holding it; reversed pairs, pairs across two poems and
// random pairs are found exactly when the plain scan finds them.
TEST(RunFinder, AgreesWithAPlainScanOfTheRunTables) {
  const VerseIndex& index = Fixture();
  const RunFinder finder(index);
  SplitMix64 rng{11};
  int found = 0, notFound = 0, otherForm = 0;
  for (int length : {5, 7}) {
    const std::uint32_t n = index.RunPoemCount(length);
    ASSERT_GT(n, 1u);
    const auto last = index.RunPoemAt(length, n - 1);
    const std::uint32_t places = last.first + last.count;
    for (std::uint32_t r = 0; r < n; ++r) {
      const auto poem = index.RunPoemAt(length, r);
      for (std::uint32_t k = 0; k + 1 < poem.count; ++k) {
        const std::uint32_t a = index.RunLine(length, poem.first + k);
        const std::uint32_t b = index.RunLine(length, poem.first + k + 1);
        const std::vector<std::u32string> pair = {LineText(index, length, a),
                                                  LineText(index, length, b)};
        SCOPED_TRACE(testing::Utf8(pair[0] + U"|" + pair[1]));
        const auto held = finder.PoemsHolding(length, pair);
        EXPECT_TRUE(std::find(held.begin(), held.end(), r) != held.end());
        // A filed character GBK holds as itself though a typed one would be
        // looked up by another form (乾 in 乾坤, looked up as 干).
        for (char32_t c : pair[0]) otherForm += index.ToUnicode(index.FormsOf(c).primary) != c;
        ++found;
        const std::uint32_t x =
            index.RunLine(length, static_cast<std::uint32_t>(rng.Below(places)));
        for (const auto& [p, q] : {std::pair{b, a}, std::pair{a, x}}) {
          const std::vector<std::u32string> other = {LineText(index, length, p),
                                                     LineText(index, length, q)};
          const bool plain = FollowsAnywhere(index, length, p, q);
          EXPECT_EQ(finder.StandInOrder(length, other), plain);
          notFound += !plain;
        }
      }
      if (r + 1 < n) {  // the last line of one poem and the first of the next
        const std::uint32_t a = index.RunLine(length, poem.first + poem.count - 1);
        const std::uint32_t b = index.RunLine(length, index.RunPoemAt(length, r + 1).first);
        const std::vector<std::u32string> across = {LineText(index, length, a),
                                                    LineText(index, length, b)};
        EXPECT_EQ(finder.StandInOrder(length, across), FollowsAnywhere(index, length, a, b));
      }
    }
  }
  EXPECT_GT(found, 500);
  EXPECT_GT(notFound, 500);
  EXPECT_GT(otherForm, 0) << "no line with a character looked up by another form";
}

// Stretches of three and four are found; two lines with one between them
// only as some poem holds them; a line
// typed in another form (風 for 风) is still found; a line with a character
// put in, a line of the wrong length, or a single line, is not.
TEST(RunFinder, StretchesFormsAndLinesNoPoemHolds) {
  const VerseIndex& index = Fixture();
  const RunFinder finder(index);
  int forms = 0;
  for (std::uint32_t r = 0; r < index.RunPoemCount(7); ++r) {
    const auto poem = index.RunPoemAt(7, r);
    if (poem.count < 4) continue;
    std::vector<std::u32string> lines;
    for (std::uint32_t k = 0; k < 4; ++k)
      lines.push_back(LineText(index, 7, index.RunLine(7, poem.first + k)));
    SCOPED_TRACE(testing::Utf8(lines[0]));
    EXPECT_TRUE(finder.StandInOrder(7, std::span(lines).subspan(0, 3)));
    EXPECT_TRUE(finder.StandInOrder(7, lines));
    EXPECT_FALSE(finder.StandInOrder(7, std::span(lines).subspan(0, 1)));
    const std::vector<std::u32string> gap = {lines[0], lines[2]};
    EXPECT_EQ(finder.StandInOrder(7, gap), FollowsAnywhere(index, 7, index.RunLine(7, poem.first),
                                                           index.RunLine(7, poem.first + 2)));
    auto putIn = lines;
    putIn[1][3] = U'囗';
    EXPECT_FALSE(finder.StandInOrder(7, std::span(putIn).subspan(0, 2)));
    auto cut = lines;
    cut[1] = cut[1].substr(2);
    EXPECT_FALSE(finder.StandInOrder(7, std::span(cut).subspan(0, 2)));
    if (const auto at = lines[1].find(U'风'); at != std::u32string::npos) {
      auto typed = lines;
      typed[1][at] = U'風';
      EXPECT_TRUE(finder.StandInOrder(7, std::span(typed).subspan(0, 2)));
      ++forms;
    }
  }
  EXPECT_GT(forms, 0) << "no quatrain's second line holds 风";
}

}  // namespace
}  // namespace cangtou::poemsvc
