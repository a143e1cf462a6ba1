/*
 * Checks the two word helpers. WordNumber gives a word's place in a word list, counting from 1,
 * and gives nothing for any other spelling. JoinWords joins a list with one separator and puts a
 * second one before the last item.
 */
#include "service/server/request_words.h"

#include <gtest/gtest.h>

namespace cangtou::poemsvc {
namespace {

TEST(WordNumber, CountsFromOneAndKnowsOnlyItsWords) {
  struct Row {
    std::string_view value;
    std::optional<int> placement, rhyme;
  };
  // "Head", "1" and the empty string match neither list, so the lookup is case-sensitive and takes
  // no numerals.
  const Row rows[] = {{"head", 1, {}},  {"middle", 3, {}}, {"none", {}, 1}, {"quatrain", {}, 3},
                      {"Head", {}, {}}, {"1", {}, {}},     {"", {}, {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(WordNumber(row.value, kPlacementWords), row.placement);
    EXPECT_EQ(WordNumber(row.value, kRhymeWords), row.rhyme);
  }
}

TEST(JoinWords, JoinsTheLastTwoApart) {
  EXPECT_EQ(JoinWords(kRhymeWords, ", ", " or "), "none, even or quatrain");
  EXPECT_EQ(JoinWords(kPlacementWords, "、", "、"), "head、tail、middle");
  const std::string_view one[] = {"x"};
  EXPECT_EQ(JoinWords(one, ", ", " or "), "x");
  EXPECT_EQ(JoinWords({}, ", ", " or "), "");
}

}  // namespace
}  // namespace cangtou::poemsvc
