// Runs: consecutive lines of one real poem set into the acrostic. Every
// claim the composer makes about a run is checked against the index's own
// run tables, so a run that is not really one poem's lines fails.
#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <vector>

#include "service/core/compose.h"
#include "service/core/openers.h"
#include "service/core/run_search.h"
#include "service/core/tests/test_util.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Gbk;
using testing::LineText;
using testing::Utf8;

std::string Show(const Poem& poem) {
  std::string s;
  for (const auto& l : poem.lines) s += Utf8(l.text) + (l.run >= 0 ? "* " : " ");
  return s;
}

int PositionOf(Placement p, int length) {
  return p == Placement::kHead ? 0 : p == Placement::kTail ? length - 1 : length == 5 ? 2 : 3;
}

// The source poem's lines of a run, read from the run tables.
std::vector<std::u32string> SourceLines(const VerseIndex& index, int length, const PoemRun& run) {
  const auto r = index.RunPoemOfRecord(length, static_cast<std::uint32_t>(run.poem - 1));
  if (!r) return {};
  const auto poem = index.RunPoemAt(length, *r);
  std::vector<std::u32string> out;
  for (std::uint32_t k = 0; k < poem.count; ++k)
    out.push_back(LineText(index, length, index.RunLine(length, poem.first + k)));
  return out;
}

// Each run: two or more lines, credited once to a real poem whose lines
// from..from+count-1 they are (the name's character shown as typed aside),
// its couplets falling where the poem's do; each line marked with its run.
void ExpectRunsAreReal(const VerseIndex& index, int length, const Poem& poem) {
  SCOPED_TRACE(Show(poem));
  int covered = 0;
  for (std::size_t k = 0; k < poem.runs.size(); ++k) {
    const PoemRun& run = poem.runs[k];
    ASSERT_GE(run.count, 2);
    ASSERT_LE(run.first + run.count, static_cast<int>(poem.lines.size()));
    const auto source = SourceLines(index, length, run);
    ASSERT_GE(static_cast<int>(source.size()), run.from - 1 + run.count) << "run " << k;
    EXPECT_EQ(run.first % 2, (run.from - 1) % 2) << "couplets out of step";
    EXPECT_EQ(index.PoemAttribution(static_cast<std::uint32_t>(run.poem - 1)).title, run.title);
    for (int i = 0; i < run.count; ++i) {
      const PoemLine& line = poem.lines[static_cast<std::size_t>(run.first + i)];
      EXPECT_EQ(line.run, static_cast<int>(k));
      EXPECT_EQ(line.poem, run.poem);
      EXPECT_EQ(line.title, run.title);
      const std::u32string& real = source[static_cast<std::size_t>(run.from - 1 + i)];
      ASSERT_EQ(line.text.size(), real.size());
      for (std::size_t c = 0; c < real.size(); ++c)
        if (static_cast<int>(c) != line.highlight) {
          EXPECT_EQ(line.text[c], real[c]);
        }
      // A run's name line is the poet's own: nothing put in.
      EXPECT_FALSE(line.adapted) << Utf8(line.text);
    }
    covered += run.count;
  }
  int marked = 0;
  for (const PoemLine& l : poem.lines) marked += l.run >= 0;
  EXPECT_EQ(marked, covered);
}

// A fixture run poem's stretch that keeps the regulated form the composer
// asks of a run: lines alternating, rhyming lines (the 2nd, 4th) sharing a
// level class, the 3rd ending oblique. Names built on such stretches must get
// a run.
bool KeepsTheForm(const VerseIndex& index, int length, std::uint32_t first, int count) {
  int rhyme = -1;
  Tone previous = Tone::kUnknown;
  for (int k = 0; k < count; ++k) {
    const std::u32string t = LineText(index, length, index.RunLine(length, first + k));
    std::vector<std::uint16_t> codes;
    for (char32_t c : t) codes.push_back(Gbk(index, c));
    if (!Alternates(index, codes)) return false;
    for (std::uint16_t g : codes)
      if (!((g >> 8) >= 0xA1 && (g >> 8) <= 0xF7 && (g & 0xFF) >= 0xA1)) return false;
    // 粘对: the 2nd characters of lines 1-2 differ, of 2-3 agree, of 3-4 differ.
    const Tone second = index.ToneOf(codes[1]);
    if (second != Tone::kLevel && second != Tone::kOblique) return false;
    if (k > 0 && (second == previous) != (k % 2 == 0)) return false;
    previous = second;
    const Tone end = index.ToneOf(codes.back());
    if (k % 2 == 1) {
      const int cls = index.RhymeOf(codes.back());
      if (!cls || !ToneFits(end, Tone::kLevel) || (rhyme >= 0 && cls != rhyme)) return false;
      rhyme = cls;
    } else if (k > 0 && !ToneFits(end, Tone::kOblique)) {
      return false;
    }
  }
  return true;
}

// The character at `at` of the run poem line at a place.
char32_t CharAt(const VerseIndex& index, std::uint32_t place, int at) {
  return LineText(index, 5, index.RunLine(5, place))[static_cast<std::size_t>(at)];
}

// The fixture's run poems whose first quatrain keeps the form.
std::vector<VerseIndex::RunPoem> FormalQuatrains(const VerseIndex& index) {
  std::vector<VerseIndex::RunPoem> out;
  for (std::uint32_t r = 0; r < index.RunPoemCount(5); ++r) {
    const auto poem = index.RunPoemAt(5, r);
    if (KeepsTheForm(index, 5, poem.first, 4)) out.push_back(poem);
  }
  return out;
}

// The shape each name length asks for, at every placement: one character,
// four lines from a couplet's start; two, lines 2-4 (or the whole stretch
// when the heads open a couplet); three, lines 2-4 or a closing couplet.
// Names built on the fixture's formal quatrains, so a run is there to find:
// at the head always; at the tail and in the middle, where the name's
// characters fix their lines' tones, for at least half of them.
TEST(ComposeRuns, EachNameLengthAndPlacementGetsItsShapeOfRun) {
  const VerseIndex& index = Fixture();
  const auto quatrains = FormalQuatrains(index);
  ASSERT_GE(quatrains.size(), 4u);
  for (Placement placement : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
    const int at = PositionOf(placement, 5);
    int asked = 0, withRun = 0;
    for (std::size_t q = 0; q < quatrains.size() && q < 8; ++q) {
      const std::uint32_t first = quatrains[q].first;
      const std::u32string names[] = {
          {CharAt(index, first, at)},
          {U'春', CharAt(index, first + 1, at)},
          {U'春', U'山', CharAt(index, first + 2, at)},
      };
      for (const std::u32string& name : names) {
        const Poem poem =
            ComposePoem(index, {.name = name, .lineLength = 5, .placement = placement, .seed = q});
        SCOPED_TRACE(Utf8(name) + " " + std::to_string(static_cast<int>(placement)));
        ExpectRunsAreReal(index, 5, poem);
        ++asked;
        // At the tail or in the middle the name's characters fix their
        // lines' tones: a run whose pattern would break a name line is left.
        if (placement != Placement::kHead && poem.runs.empty()) continue;
        ASSERT_FALSE(poem.runs.empty()) << Show(poem);
        ++withRun;
        const PoemRun& last = poem.runs.back();
        EXPECT_EQ(last.first + last.count, 4) << "the run reaches the last line: " << Show(poem);
        EXPECT_LE(last.first, static_cast<int>(name.size()) - 1) << Show(poem);
        for (std::size_t i = 0; i < name.size(); ++i)
          EXPECT_EQ(poem.lines[i].text[static_cast<std::size_t>(at)], name[i]) << Show(poem);
      }
    }
    EXPECT_GE(withRun * 2, asked) << "placement " << static_cast<int>(placement);
  }
}

// Two characters: the fitted first line rhymes with the run or ends oblique
// (首句仄收) on a character no other rhyming line ends on.
TEST(ComposeRuns, TheFittedFirstLineJoinsTheRun) {
  const VerseIndex& index = Fixture();
  int fitted = 0;
  for (const auto& quatrain : FormalQuatrains(index)) {
    for (char32_t x : std::u32string_view(U"山月天春风人")) {
      const std::u32string name{x, CharAt(index, quatrain.first + 1, 0)};
      for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const Poem poem = ComposePoem(index, {.name = name, .lineLength = 5, .seed = seed});
        SCOPED_TRACE(Show(poem));
        ASSERT_FALSE(poem.runs.empty());
        if (poem.lines[0].run >= 0) continue;  // the heads opened a real couplet
        ++fitted;
        const std::u32string& one = poem.lines[0].text;
        const std::u32string& two = poem.lines[1].text;
        const std::uint16_t end = Gbk(index, one.back());
        const bool rhymes = index.RhymeOf(end) == index.RhymeOf(Gbk(index, two.back())) &&
                            ToneFits(index.ToneOf(end), Tone::kLevel);
        EXPECT_TRUE(rhymes || index.ToneOf(end) == Tone::kOblique);
        EXPECT_NE(one.back(), two.back());
        EXPECT_NE(one.back(), poem.lines[3].text.back());
      }
    }
  }
  EXPECT_GT(fitted, 0);
}

// A line lent at the head (a character with no line of its own) may open
// on a word standing alone, never on a word such an opener begins.
TEST(ComposeRuns, OpenersThatBeginAWordAreNotLent) {
  for (std::u32string_view word : kOpenerWords) EXPECT_FALSE(OpensStandAlone(word[0], word[1]));
  EXPECT_TRUE(OpensStandAlone(U'忽', U'见'));
  EXPECT_TRUE(OpensStandAlone(U'君', U'看'));
  EXPECT_FALSE(OpensStandAlone(U'春', U'风'));
}

// Longer names: every run a real couplet or more, couplets in step; the
// name spelt whole.
TEST(ComposeRuns, LongNamesTakeRealCouplets) {
  const VerseIndex& index = Fixture();
  const auto quatrains = FormalQuatrains(index);
  ASSERT_GE(quatrains.size(), 2u);
  // Two couplets' heads of two poems, and the same twice over.
  std::u32string name;
  for (int k = 0; k < 2; ++k) name += CharAt(index, quatrains[0].first + k, 0);
  for (int k = 2; k < 4; ++k) name += CharAt(index, quatrains[1].first + k, 0);
  for (const std::u32string& n : {name, name + name.substr(0, 2)}) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      const Poem poem = ComposePoem(index, {.name = n, .lineLength = 5, .seed = seed});
      ExpectRunsAreReal(index, 5, poem);
      ASSERT_EQ(poem.lines.size(), n.size());
      EXPECT_FALSE(poem.runs.empty()) << Utf8(n);
    }
  }
}

// A theme decides among the runs a name has: asked with a character of one
// candidate's title (and of no other's), that run comes nearly always.
TEST(ComposeRuns, ThemeChoosesTheRun) {
  const VerseIndex& index = Fixture();
  // A one-character name with runs from several poems, one titled apart.
  for (const auto& quatrain : FormalQuatrains(index)) {
    const char32_t c = CharAt(index, quatrain.first, 0);
    std::map<std::string, int> without;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const Poem poem = ComposePoem(index, {.name = {c}, .lineLength = 5, .seed = seed});
      if (!poem.runs.empty()) ++without[poem.runs[0].title];
    }
    if (without.size() < 2) continue;
    for (const auto& [title, n] : without) {
      // A character of this title that no other title holds.
      for (char32_t t : FromUtf8Lenient(title)) {
        const std::string tu = Utf8(std::u32string(1, t));
        bool alone = true;
        for (const auto& [other, m] : without)
          alone &= other == title || other.find(tu) == std::string::npos;
        if (!alone) continue;
        int chosen = 0;
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
          const Poem poem =
              ComposePoem(index, {.name = {c}, .lineLength = 5, .seed = seed, .theme = {t}});
          ExpectRunsAreReal(index, 5, poem);
          chosen += !poem.runs.empty() && poem.runs[0].title == title;
        }
        EXPECT_GE(chosen, 16) << Utf8(std::u32string(1, c)) << " theme " << tu << " title "
                              << title;
        return;
      }
    }
  }
  GTEST_FAIL() << "the fixture should give a name runs from differently titled poems";
}

// Asked again, a name with several runs does not always get the same one.
TEST(ComposeRuns, ANameAskedAgainVariesItsRun) {
  std::map<std::uint64_t, int> seen;
  int most = 0, runs = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const Poem poem = ComposePoem(Fixture(), {.name = U"月", .lineLength = 5, .seed = seed});
    if (poem.runs.empty()) continue;
    ++runs;
    most = std::max(most, ++seen[static_cast<std::uint64_t>(poem.runs[0].poem) * 100 +
                                 static_cast<std::uint64_t>(poem.runs[0].from)]);
  }
  ASSERT_GE(runs, 10);
  EXPECT_LE(most * 2, runs);
}

}  // namespace
}  // namespace cangtou::poemsvc
