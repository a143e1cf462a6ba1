// The rhyme plan: what the scheme asks of each line, and the class and tone
// start chosen for a name, checked against plain scans of the fixture's
// posting lists.
#include "service/core/rhyme_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "service/core/tests/test_util.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Utf8;

// The scheme's asks, line by line: "R" rhymes (level end), "o" ends
// oblique, "-" asks nothing.
TEST(RhymePlan, SchemeWantsFollowTheScheme) {
  struct Case {
    RhymeScheme scheme;
    std::size_t lines;
    std::string asks;
  };
  const Case cases[] = {
      {RhymeScheme::kQuatrain, 4, "RRoR"}, {RhymeScheme::kQuatrain, 7, "RRoRoRo"},
      {RhymeScheme::kEven, 4, "-R-R"},     {RhymeScheme::kEven, 5, "-R-R-"},
      {RhymeScheme::kNone, 4, "----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks);
    const std::vector<Want> wants = SchemeWants(c.scheme, c.lines, 7);
    std::string got;
    for (std::size_t i = 0; i < wants.size(); ++i) {
      const Want& w = wants[i];
      EXPECT_EQ(w.second, Tone::kUnknown);
      // The rhyming lines are RhymesAt's, and only they carry the class.
      EXPECT_EQ(w.rhyme != 0, RhymesAt(c.scheme, static_cast<int>(i)));
      got += w.rhyme == 7 && w.end == Tone::kLevel ? 'R'
             : w.end == Tone::kOblique             ? 'o'
             : w.end == Tone::kUnknown && !w.rhyme ? '-'
                                                   : '?';
    }
    EXPECT_EQ(got, c.asks);
  }
}

// A name's forms as the composer looks them up.
std::vector<CharForms> FormsOfName(const VerseIndex& index, std::u32string_view name) {
  std::vector<CharForms> out;
  for (char32_t c : name) out.push_back(index.FormsOf(c));
  return out;
}

// Every posting of a character at a place, by a plain scan.
template <typename F>
void EachPosting(const VerseIndex& index, int length, int position, const CharForms& forms, F f) {
  for (std::uint16_t g : Forms(forms))
    for (std::uint32_t p : index.Postings(length, position, g)) f(format::ClassOf(p));
}

// At the head and in the middle the class is one that the most rhyming name
// characters have a real level-ending line in: counted here over every
// posting, whatever the draw.
TEST(RhymePlan, ChoosesAClassTheMostRhymingCharactersHaveLinesIn) {
  const VerseIndex& index = Fixture();
  struct Case {
    std::u32string name;
    int length;
    int position;
    RhymeScheme scheme;
  };
  const Case cases[] = {
      {U"山月春风", 5, 0, RhymeScheme::kQuatrain}, {U"白云明月", 7, 0, RhymeScheme::kQuatrain},
      {U"春山", 5, 2, RhymeScheme::kQuatrain},     {U"清风明月", 7, 3, RhymeScheme::kEven},
      {U"天山", 7, 0, RhymeScheme::kEven},         {U"长风万里春山", 5, 0, RhymeScheme::kQuatrain},
  };
  int decided = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + " " + std::to_string(c.length) + " @" + std::to_string(c.position));
    const std::vector<CharForms> names = FormsOfName(index, c.name);
    const std::size_t lines = std::max<std::size_t>(names.size(), 4);
    std::array<int, kRhymeClassCount + 1> characters{};
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!RhymesAt(c.scheme, static_cast<int>(i))) continue;
      std::set<int> classes;
      EachPosting(index, c.length, c.position, names[i], [&](const format::LineClass& k) {
        if (!k.obliqueEnd && k.rhyme > 0) classes.insert(k.rhyme);
      });
      for (int r : classes) ++characters[static_cast<std::size_t>(r)];
    }
    const int most = *std::max_element(characters.begin() + 1, characters.end());
    ASSERT_GT(most, 0) << "the fixture should give this name rhyming lines";
    std::set<int> chosen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      SplitMix64 rng{seed};
      const RhymePlan plan =
          ChooseRhyme(index, {c.length, c.position, c.scheme, lines, names}, rng);
      ASSERT_GT(plan.rhyme, 0);
      EXPECT_EQ(characters[static_cast<std::size_t>(plan.rhyme)], most) << plan.rhyme;
      // Away from the tail the class settles the start too.
      EXPECT_NE(plan.start, Start::kOpen);
      chosen.insert(plan.rhyme);
    }
    decided += most > 1;
  }
  EXPECT_GE(decided, 3) << "cases where a class serves several characters";
}

// At the tail each rhyming character ends its own line: the class is the
// one most of them end on (a level one counting twice), the start left to
// ChooseStart.
TEST(RhymePlan, AtTheTailTheNamesOwnEndsDecide) {
  const VerseIndex& index = Fixture();
  const std::u32string names[] = {U"春风明月", U"山月", U"白云流水", U"天山明", U"明月清风"};
  int decided = 0;
  for (int length : {5, 7})
    for (const std::u32string& name : names) {
      SCOPED_TRACE(Utf8(name) + " " + std::to_string(length));
      const std::vector<CharForms> forms = FormsOfName(index, name);
      std::array<int, kRhymeClassCount + 1> score{};
      for (std::size_t i = 0; i < forms.size(); ++i)
        if (RhymesAt(RhymeScheme::kQuatrain, static_cast<int>(i)))
          if (const int r = index.RhymeOf(forms[i].primary))
            score[static_cast<std::size_t>(r)] +=
                index.ToneOf(forms[i].primary) == Tone::kOblique ? 1 : 2;
      const auto best = std::max_element(score.begin() + 1, score.end());
      if (std::count(score.begin() + 1, score.end(), *best) != 1) continue;  // a draw
      ++decided;
      for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SplitMix64 rng{seed};
        const RhymePlan plan =
            ChooseRhyme(index, {length, length - 1, RhymeScheme::kQuatrain, 4, forms}, rng);
        EXPECT_EQ(plan.rhyme, best - score.begin());
        EXPECT_EQ(plan.start, Start::kOpen);
        EXPECT_FALSE(plan.eitherStart);
      }
    }
  EXPECT_GE(decided, 4) << "names whose ends favour one class";
}

// The start more name characters have a regulated line for, in its
// pattern, one that also rhymes counting three; a tie goes either way.
TEST(RhymePlan, ChooseStartFavoursTheStartTheNameKeeps) {
  const VerseIndex& index = Fixture();
  const std::u32string names[] = {U"山月春风", U"白云明月", U"春山", U"清风明月", U"天山",
                                  U"明",       U"长风万里", U"流水", U"春风",     U"月明",
                                  U"秋水长天", U"花落",     U"人间", U"风云"};
  int unequal = 0;
  for (int length : {5, 7})
    for (const std::u32string& name : names) {
      SCOPED_TRACE(Utf8(name) + " " + std::to_string(length));
      const std::vector<CharForms> forms = FormsOfName(index, name);
      const std::size_t lines = std::max<std::size_t>(forms.size(), 4);
      const RhymeAsk ask{length, 0, RhymeScheme::kQuatrain, lines, forms};
      SplitMix64 draw{7};
      const int rhyme = ChooseRhyme(index, ask, draw).rhyme;
      const std::vector<Want> wants = SchemeWants(RhymeScheme::kQuatrain, lines, rhyme);
      std::array<int, 2> fits{};
      for (int start = 0; start < 2; ++start)
        for (std::size_t i = 0; i < forms.size(); ++i) {
          const bool oblique2nd = SecondOf(static_cast<int>(i), start == 1) == Tone::kOblique;
          int best = 0;
          EachPosting(index, length, 0, forms[i], [&](const format::LineClass& k) {
            if (!k.regulated || k.secondOblique != oblique2nd ||
                k.obliqueEnd != (wants[i].end == Tone::kOblique))
              return;
            best = std::max(best, wants[i].rhyme && k.rhyme == wants[i].rhyme ? 3 : 1);
          });
          fits[static_cast<std::size_t>(start)] += best;
        }
      std::set<bool> starts;
      for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SplitMix64 rng{seed};
        starts.insert(ChooseStart(index, ask, rhyme, rng));
      }
      if (fits[0] == fits[1]) {
        EXPECT_EQ(starts.size(), 2u) << "a tie is drawn";
      } else {
        ++unequal;
        EXPECT_EQ(starts, std::set<bool>{fits[1] > fits[0]});
      }
    }
  EXPECT_GE(unequal, 4);
}

}  // namespace
}  // namespace cangtou::poemsvc
