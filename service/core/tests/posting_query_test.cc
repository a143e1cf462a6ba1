// The posting queries the composer's ladder stands on: the order it relaxes
// a line in, and ranges that hold exactly the postings of their classes.
#include "service/core/posting_query.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "service/core/tests/test_util.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Gbk;

// Rhyme is given up last: every rung that keeps it comes before any that
// does not; on each step regulated lines come first; the pattern gives way
// before the end's tone; the last rung asks nothing.
TEST(PostingQuery, LadderGivesUpThePatternBeforeTheRhyme) {
  std::array<Rung, 10> ladder;
  const int n = Ladder({.rhyme = 5, .end = Tone::kLevel, .second = Tone::kOblique}, ladder);
  const std::vector<Rung> want = {{0, 0, 1, 5}, {1, 0, 1, 5}, {0, 0, 0, 5},
                                  {1, 0, 0, 5}, {0, 0, 1, 0}, {1, 0, 1, 0},
                                  {0, 0, 0, 0}, {1, 0, 0, 0}, {-1, -1, -1, 0}};
  ASSERT_EQ(n, static_cast<int>(want.size()));
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(ladder[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]) << k;
  }
  EXPECT_EQ(Ladder({}, ladder), 3);  // regulated, irregular, then anything at all
}

// Run and RunsOf on the fixture's lists: each range holds every posting of
// its classes and nothing else, checked against a plain scan.
TEST(PostingQuery, RangesHoldExactlyTheirClasses) {
  const VerseIndex& index = Fixture();
  for (char32_t c : std::u32string_view(U"山月春人明天")) {
    const auto list = index.Postings(5, 0, Gbk(index, c));
    ASSERT_FALSE(list.empty());
    for (bool regulated : {true, false})
      for (bool oblique : {false, true})
        for (int second : {-1, 0, 1}) {
          const auto run = poemsvc::Run(list, regulated, oblique, second);
          std::size_t expected = 0;
          for (std::uint32_t p : list) {
            const format::LineClass k = format::ClassOf(p);
            expected += k.regulated == regulated && k.obliqueEnd == oblique &&
                        (second < 0 || k.secondOblique == (second == 1));
          }
          EXPECT_EQ(run.size(), expected);
          for (std::uint32_t p : run) {
            EXPECT_EQ(format::ClassOf(p).regulated, regulated);
            EXPECT_EQ(format::ClassOf(p).obliqueEnd, oblique);
          }
        }
    // A rung's ranges over every topic hold the lines of its rhyme class.
    const Rung rung{0, 0, -1, index.RhymeOf(Gbk(index, U'流'))};
    Runs runs;
    std::size_t found = 0, expected = 0;
    if (RunsOf(list, rung, runs))
      for (int topic = 0; topic < format::kTopicCount; ++topic)
        ForEachRange(runs, rung, topic, [&](std::span<const std::uint32_t> r) {
          for (std::uint32_t p : r) EXPECT_EQ(format::ClassOf(p).rhyme, rung.rhyme);
          found += r.size();
        });
    for (std::uint32_t p : list) {
      const format::LineClass k = format::ClassOf(p);
      expected += k.regulated && !k.obliqueEnd && k.rhyme == rung.rhyme;
    }
    EXPECT_EQ(found, expected) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
