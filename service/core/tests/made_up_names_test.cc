#include "service/core/tools/made_up_names.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <span>

namespace cangtou::poemsvc {
namespace {

std::set<char32_t> Characters(std::u32string_view surnames,
                              std::span<const std::u32string_view> compounds,
                              std::u32string_view given) {
  std::set<char32_t> all(surnames.begin(), surnames.end());
  all.insert(given.begin(), given.end());
  for (auto c : compounds) all.insert(c.begin(), c.end());
  return all;
}

// The panel is read on names the quality figures never saw: its lists share
// no character with the quality tool's, and so no name.
TEST(MadeUpNames, PanelListsShareNoCharacterWithTheQualityLists) {
  const auto quality = Characters(kQualitySurnames, kQualityCompoundSurnames, kQualityGiven);
  const auto panel = Characters(kPanelSurnames, kPanelCompoundSurnames, kPanelGiven);
  for (char32_t c : panel) EXPECT_FALSE(quality.contains(c)) << static_cast<std::uint32_t>(c);
  const auto names = PanelNames(2000, 5);
  const auto qualityNames = QualityNames(2000);
  const std::set<std::u32string> seen(qualityNames.begin(), qualityNames.end());
  for (const auto& name : names) EXPECT_FALSE(seen.contains(name));
}

// Panel names: mostly two and three characters, a few four; the same seed,
// the same names; another seed, others.
TEST(MadeUpNames, PanelNamesByLengthAndSeed) {
  const auto names = PanelNames(1000, 7);
  std::map<std::size_t, int> byLength;
  for (const auto& name : names) ++byLength[name.size()];
  EXPECT_EQ(byLength.size(), 3u);
  EXPECT_GT(byLength[2], 350);
  EXPECT_GT(byLength[3], 350);
  EXPECT_GT(byLength[4], 40);
  EXPECT_LT(byLength[4], 200);
  EXPECT_EQ(PanelNames(1000, 7), names);
  EXPECT_NE(PanelNames(1000, 8), names);
}

// On one sheet no given character comes back before the list is spent: a
// sheet of 30 names (about 48 given characters) repeats none.
TEST(MadeUpNames, PanelNamesRepeatNoCharacterOnASheet) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    std::u32string seen;
    for (const auto& name : PanelNames(30, seed))
      for (std::size_t k = name.size() > 3 ? 2 : 1; k < name.size(); ++k) {
        EXPECT_EQ(seen.find(name[k]), std::u32string::npos) << seed;
        seen += name[k];
      }
  }
}

}  // namespace
}  // namespace cangtou::poemsvc
