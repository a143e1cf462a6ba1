#include "service/core/compose.h"
#include "service/core/plain_verse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "service/core/meaning.h"
#include "service/core/tests/test_util.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Gbk;
using testing::LineText;
using testing::Utf8;

int PositionOf(Placement p, int length) {
  return p == Placement::kHead ? 0 : p == Placement::kTail ? length - 1 : length == 5 ? 2 : 3;
}

std::string Show(const Poem& poem) {
  std::string s = "rhyme " + poem.rhymeGroup + ":";
  for (const auto& l : poem.lines) s += " " + Utf8(l.text);
  return s;
}

// The name's characters stand where the request puts them, highlighted there.
struct PlacementCase {
  const char* label;
  int length;
  Placement placement;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, EveryCharacterAtItsPlace) {
  const auto& c = GetParam();
  const std::u32string name = U"山月春风白云流水";
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Poem poem = ComposePoem(
        Fixture(), {.name = name, .lineLength = c.length, .placement = c.placement, .seed = seed});
    SCOPED_TRACE(Show(poem));
    ASSERT_EQ(poem.lines.size(), name.size());
    const int pos = PositionOf(c.placement, c.length);
    for (std::size_t i = 0; i < name.size(); ++i) {
      const PoemLine& line = poem.lines[i];
      ASSERT_EQ(line.text.size(), static_cast<std::size_t>(c.length));
      EXPECT_EQ(line.highlight, pos);
      EXPECT_EQ(line.text[pos], name[i]);
      EXPECT_FALSE(line.author.empty());
      EXPECT_FALSE(line.title.empty());
      EXPECT_TRUE(line.dynasty == "唐" || line.dynasty == "宋");
      EXPECT_EQ(line.adapted, line.source == LineSource::kAdapted);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPlaces, PlacementTest,
                         ::testing::Values(PlacementCase{"head5", 5, Placement::kHead},
                                           PlacementCase{"head7", 7, Placement::kHead},
                                           PlacementCase{"tail5", 5, Placement::kTail},
                                           PlacementCase{"tail7", 7, Placement::kTail},
                                           PlacementCase{"middle5", 5, Placement::kMiddle},
                                           PlacementCase{"middle7", 7, Placement::kMiddle}),
                         [](const auto& param) { return std::string(param.param.label); });

// Whether the index has a line for c at pos ending as asked (rhyme 0: any)
// on none of the rhyme characters `taken` (a rhyme character never comes twice).
bool HasLine(const VerseIndex& index, int length, int pos, char32_t c, int rhyme, Tone tone,
             const std::set<std::uint16_t>& taken = {}) {
  for (std::uint32_t p : index.Postings(length, pos, Gbk(index, c))) {
    std::uint16_t buf[7];
    auto codes = index.LineCodes(length, p & format::kLineMask, buf);
    if ((rhyme == 0 || index.RhymeOf(codes.back()) == rhyme) &&
        ToneFits(index.ToneOf(codes.back()), tone) && !taken.contains(codes.back()))
      return true;
  }
  return false;
}

// Rhyme: wherever the index offers a line that keeps the scheme, the poem
// takes one. Quatrain: lines 1, 2, 4 (and every even line) rhyme on a level
// tone, line 3 (and the other odd lines) ends oblique.
TEST(ComposePoem, KeepsTheRhymeSchemeWhereverTheIndexAllows) {
  const VerseIndex& index = Fixture();
  const std::u32string names[] = {U"春", U"天山", U"白云明月", U"长风万里春山日", U"秦山"};
  int rhymed = 0;
  for (const RhymeScheme scheme : {RhymeScheme::kQuatrain, RhymeScheme::kEven}) {
    for (int length : {5, 7}) {
      for (const auto& name : names) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
          Poem poem = ComposePoem(
              index, {.name = name, .lineLength = length, .rhyme = scheme, .seed = seed});
          SCOPED_TRACE(Show(poem));
          ASSERT_FALSE(poem.rhymeGroup.empty());
          int cls = 0;
          for (int r = 1; r <= kRhymeClassCount; ++r)
            if (RhymeClassName(r) == poem.rhymeGroup) cls = r;
          ASSERT_NE(cls, 0);
          for (std::size_t i = 0; i < poem.lines.size(); ++i) {
            const bool even = i % 2 == 1;
            const bool rhymes = even || (scheme == RhymeScheme::kQuatrain && i == 0);
            const bool oblique = !rhymes && scheme == RhymeScheme::kQuatrain;
            const std::uint16_t end = Gbk(index, poem.lines[i].text.back());
            // The other rhyming lines' ends: a line may not take them again.
            std::set<std::uint16_t> taken;
            for (std::size_t j = 0; j < poem.lines.size(); ++j)
              if (j != i && (j % 2 == 1 || (scheme == RhymeScheme::kQuatrain && j == 0)))
                taken.insert(Gbk(index, poem.lines[j].text.back()));
            // A quatrain's first line may instead leave the rhyme and end
            // oblique (首句仄收).
            const bool firstOblique = scheme == RhymeScheme::kQuatrain && i == 0 &&
                                      ToneFits(index.ToneOf(end), Tone::kOblique);
            if (i < name.size()) {
              // A name line keeps the scheme when the index has such a line.
              if (rhymes && !firstOblique &&
                  HasLine(index, length, 0, name[i], cls, Tone::kLevel, taken)) {
                EXPECT_EQ(index.RhymeOf(end), cls) << "line " << i + 1;
                EXPECT_TRUE(ToneFits(index.ToneOf(end), Tone::kLevel)) << "line " << i + 1;
                ++rhymed;
              }
              if (oblique && HasLine(index, length, 0, name[i], 0, Tone::kOblique)) {
                EXPECT_TRUE(ToneFits(index.ToneOf(end), Tone::kOblique)) << "line " << i + 1;
              }
            } else {
              // Completing lines come from the whole index: always as asked.
              if (rhymes) {
                EXPECT_EQ(index.RhymeOf(end), cls) << "line " << i + 1;
                EXPECT_TRUE(ToneFits(index.ToneOf(end), Tone::kLevel)) << "line " << i + 1;
              }
              if (oblique) {
                EXPECT_TRUE(ToneFits(index.ToneOf(end), Tone::kOblique)) << "line " << i + 1;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(rhymed, 50);  // the table above exercised the rule
}

// Characters that begin 5-character lines in the fixture but none that
// ends level: every real line of theirs would break a rhyme.
std::vector<char32_t> OnlyObliqueEndings(const VerseIndex& index) {
  std::set<char32_t> heads;
  for (std::uint32_t line = 0; line < index.lineCount(5); ++line) {
    std::uint16_t buf[7];
    const auto codes = index.LineCodes(5, line, buf);
    if (!codes.empty()) heads.insert(index.ToUnicode(codes.front()));
  }
  std::vector<char32_t> out;
  for (char32_t c : heads)
    if (!HasLine(index, 5, 0, c, 0, Tone::kLevel) && HasLine(index, 5, 0, c, 0, Tone::kOblique) &&
        index.ToneOf(Gbk(index, c)) != Tone::kEither)
      out.push_back(c);
  return out;
}

// A rhyming line that is not the first keeps the rhyme even when the
// name's character has only lines that would break it: a reader hears a
// broken rhyme before a character put in place.
TEST(ComposePoem, RhymeComesBeforeARealLineThatBreaksIt) {
  const VerseIndex& index = Fixture();
  const auto chars = OnlyObliqueEndings(index);
  ASSERT_GE(chars.size(), 3u);
  for (char32_t c : chars) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      const Poem poem =
          ComposePoem(index, {.name = std::u32string(U"春") + c, .lineLength = 5, .seed = seed});
      SCOPED_TRACE(Show(poem));
      const std::uint16_t end = Gbk(index, poem.lines[1].text.back());
      EXPECT_EQ(RhymeClassName(index.RhymeOf(end)), poem.rhymeGroup);
      EXPECT_TRUE(ToneFits(index.ToneOf(end), Tone::kLevel));
      EXPECT_EQ(poem.lines[1].text[0], c);
      EXPECT_NE(poem.lines[1].source, LineSource::kVerbatim);
    }
  }
}

// The first line of a quatrain may end oblique without rhyming (首句仄收):
// there a real line of the character's own is kept.
TEST(ComposePoem, FirstLineKeepsARealLineThatEndsOblique) {
  const VerseIndex& index = Fixture();
  const auto chars = OnlyObliqueEndings(index);
  ASSERT_FALSE(chars.empty());
  for (char32_t c : chars) {
    const Poem poem =
        ComposePoem(index, {.name = std::u32string(1, c), .lineLength = 5, .seed = 2});
    SCOPED_TRACE(Show(poem));
    EXPECT_EQ(poem.lines[0].source, LineSource::kVerbatim);
    EXPECT_TRUE(HasLine(index, 5, 0, c, 0, Tone::kOblique));
    EXPECT_TRUE(ToneFits(index.ToneOf(Gbk(index, poem.lines[0].text.back())), Tone::kOblique));
  }
}

// The acrostic spells the name as typed where the character is a standard
// one, though its lines are filed under another form; a form outside the
// standard set shows as the form the lines are filed under.
TEST(ComposePoem, SpellsTheNameAsTyped) {
  const VerseIndex& index = Fixture();
  const struct {
    char32_t typed, shown;
  } cases[] = {{U'於', U'於'}, {U'张', U'张'}, {U'張', U'张'}, {U'着', U'着'}};
  for (const auto& k : cases) {
    for (int length : {5, 7}) {
      for (Placement p : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
        const Poem poem = ComposePoem(index, {.name = std::u32string(1, k.typed) + U"山",
                                              .lineLength = length,
                                              .placement = p,
                                              .seed = 9});
        SCOPED_TRACE(Show(poem));
        EXPECT_EQ(poem.lines[0].text[static_cast<std::size_t>(PositionOf(p, length))], k.shown);
      }
    }
  }
  EXPECT_EQ(index.ToUnicode(index.FormsOf(U'於').primary), U'于');  // filed under 于
}

TEST(ComposePoem, NoRhymeAskedNoRhymeGroup) {
  Poem poem = ComposePoem(Fixture(), {.name = U"山月", .rhyme = RhymeScheme::kNone, .seed = 3});
  EXPECT_EQ(poem.rhymeGroup, "");
  EXPECT_EQ(poem.lines.size(), 4u);
}

// A short name fills its lines first; completing lines have no highlight.
TEST(ComposePoem, ShortNamesStillMakeAQuatrain) {
  for (const std::u32string name : {U"山", U"山月", U"山月春"}) {
    Poem poem = ComposePoem(Fixture(), {.name = name, .lineLength = 5, .seed = 7});
    SCOPED_TRACE(Show(poem));
    ASSERT_EQ(poem.lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(poem.lines[i].highlight, i < name.size() ? 0 : -1);
      EXPECT_EQ(poem.lines[i].text.size(), 5u);
      EXPECT_FALSE(poem.lines[i].author.empty());
    }
  }
}

// Also where fallbacks put the character into borrowed lines: two borrowed
// lines that differ only there would show the same.
TEST(ComposePoem, NeverRepeatsALine) {
  const std::u32string names[] = {U"天天天天天天天天天天天天天天天天", U"她她她她她她", U"又又又又",
                                  U"着着着着"};
  for (const auto& name : names) {
    for (int length : {5, 7}) {
      for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        Poem poem = ComposePoem(Fixture(), {.name = name, .lineLength = length, .seed = seed});
        SCOPED_TRACE(Show(poem));
        ASSERT_EQ(poem.lines.size(), name.size());
        std::set<std::u32string> seen;
        for (const auto& l : poem.lines) {
          EXPECT_TRUE(seen.insert(l.text).second) << Utf8(l.text);
          EXPECT_EQ(l.text[0], name[0]);
        }
      }
    }
  }
}

TEST(ComposePoem, SeedRepeatsAndVaries) {
  const PoemRequest req{.name = U"春风明月", .lineLength = 5, .seed = 42};
  const Poem a = ComposePoem(Fixture(), req), b = ComposePoem(Fixture(), req);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t i = 0; i < a.lines.size(); ++i) EXPECT_EQ(a.lines[i].text, b.lines[i].text);
  EXPECT_EQ(a.rhymeGroup, b.rhymeGroup);

  std::set<std::u32string> firsts, unseeded;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    PoemRequest r = req;
    r.seed = seed;
    firsts.insert(ComposePoem(Fixture(), r).lines[1].text);
    r.seed.reset();
    unseeded.insert(ComposePoem(Fixture(), r).lines[1].text);
  }
  EXPECT_GT(firsts.size(), 2u);
  EXPECT_GT(unseeded.size(), 2u);
}

TEST(ComposePoem, TraditionalNameFindsSimplifiedLines) {
  const Poem trad = ComposePoem(Fixture(), {.name = U"張國", .lineLength = 5, .seed = 5});
  const Poem simp = ComposePoem(Fixture(), {.name = U"张国", .lineLength = 5, .seed = 5});
  SCOPED_TRACE(Show(trad));
  EXPECT_EQ(trad.lines[0].text, simp.lines[0].text);
  EXPECT_EQ(trad.lines[0].text[0], U'张');
  EXPECT_EQ(trad.lines[1].text[0], U'国');
}

// The fallbacks, in their order. Each case first checks that the fixture
// really lacks the earlier kinds of line for that character.
TEST(ComposePoem, FallsBackToVariantForm) {
  const VerseIndex& index = Fixture();
  ASSERT_TRUE(index.Postings(5, 0, Gbk(index, U'着')).empty());
  ASSERT_FALSE(index.Postings(5, 0, Gbk(index, U'著')).empty());
  Poem poem = ComposePoem(index, {.name = U"着", .lineLength = 5, .seed = 1});
  SCOPED_TRACE(Show(poem));
  EXPECT_EQ(poem.lines[0].source, LineSource::kVariant);
  EXPECT_EQ(poem.lines[0].text, U"着书为日久");
  EXPECT_FALSE(poem.lines[0].adapted);
  EXPECT_EQ(poem.lines[0].author, "测试乙");
}

TEST(ComposePoem, FallsBackToTheLastFiveOfASevenCharacterLine) {
  const VerseIndex& index = Fixture();
  ASSERT_TRUE(index.Postings(5, 0, Gbk(index, U'又')).empty());
  Poem poem = ComposePoem(index, {.name = U"又", .lineLength = 5, .seed = 1});
  SCOPED_TRACE(Show(poem));
  EXPECT_EQ(poem.lines[0].source, LineSource::kTrimmed);
  EXPECT_EQ(poem.lines[0].highlight, 0);
  // The last five characters of a 7-character line with 又 third, credited to it.
  std::map<std::u32string, std::string> tails;
  for (std::uint32_t p : index.Postings(7, 2, Gbk(index, U'又'))) {
    const std::u32string t = LineText(index, 7, p & format::kLineMask);
    tails[t.substr(2)] = index.AttributionOf(7, p & format::kLineMask).author;
  }
  ASSERT_TRUE(tails.contains(poem.lines[0].text));
  EXPECT_EQ(poem.lines[0].author, tails[poem.lines[0].text]);
  // A 7-character line is never made by stretching a 5-character one.
  Poem seven = ComposePoem(index, {.name = U"又", .lineLength = 7, .seed = 1});
  EXPECT_NE(seven.lines[0].source, LineSource::kTrimmed);
}

TEST(ComposePoem, AdaptsARealLineWhenNothingElseHasTheCharacter) {
  const VerseIndex& index = Fixture();
  for (Placement placement : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
    for (int length : {5, 7}) {
      Poem poem = ComposePoem(
          index, {.name = U"她们", .lineLength = length, .placement = placement, .seed = 9});
      SCOPED_TRACE(Show(poem));
      const int pos = PositionOf(placement, length);
      for (int i = 0; i < 2; ++i) {
        const PoemLine& line = poem.lines[i];
        EXPECT_TRUE(line.adapted);
        EXPECT_EQ(line.source, LineSource::kAdapted);
        EXPECT_EQ(line.highlight, pos);
        ASSERT_EQ(line.text.size(), static_cast<std::size_t>(length));
        EXPECT_EQ(line.text[pos], i == 0 ? U'她' : U'们');
        EXPECT_FALSE(line.author.empty());  // credited to the line it came from
      }
    }
  }
}

// At the head, with neither a line nor a donor, the line lent is one that
// opens on a word standing alone (我寄…, 忽见…), so the name takes its place
// as the one who acts instead of leaving half a word (春风 → X风).
TEST(ComposePoem, AtTheHeadLendsALineOpeningOnAWordStandingAlone) {
  const VerseIndex& index = Fixture();
  const std::u32string_view openers = U"我君吾谁忽又却正犹独更莫欲遥曾已始共偏还亦皆惟只尚渐频常每";
  for (char32_t c : {U'氕', U'甭'}) {
    ASSERT_TRUE(index.Postings(5, 0, Gbk(index, c)).empty());
    ASSERT_TRUE(index.Postings(7, 0, Gbk(index, c)).empty());
    ASSERT_TRUE(index.DonorsOf(Gbk(index, c)).empty());
    for (int length : {5, 7}) {
      // What each line lent can be: the rest of a real line after an opener.
      std::set<std::u32string> afterOpener;
      for (std::uint32_t line = 0; line < index.lineCount(length); ++line) {
        const std::u32string t = LineText(index, length, line);
        if (openers.find(t[0]) != std::u32string_view::npos) afterOpener.insert(t.substr(1));
      }
      ASSERT_FALSE(afterOpener.empty());
      for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const Poem poem = ComposePoem(index, {.name = std::u32string(1, c),
                                              .lineLength = length,
                                              .rhyme = RhymeScheme::kNone,
                                              .seed = seed});
        SCOPED_TRACE(Show(poem));
        EXPECT_EQ(poem.lines[0].source, LineSource::kAdapted);
        EXPECT_EQ(poem.lines[0].text[0], c);
        EXPECT_TRUE(afterOpener.contains(poem.lines[0].text.substr(1)));
      }
    }
  }
}

TEST(ComposePoem, AdaptsTheLineOfASameMeaningOrSameSoundCharacterFirst) {
  const VerseIndex& index = Fixture();
  ASSERT_TRUE(index.Postings(5, 0, Gbk(index, U'她')).empty());
  Poem poem = ComposePoem(index, {.name = U"她", .lineLength = 5, .seed = 4});
  SCOPED_TRACE(Show(poem));
  // A line of 他 (他山多美石, 他乡临睨极 ...) with 她 put in, credited to it.
  std::map<std::u32string, std::string> ta;
  for (std::uint32_t p : index.Postings(5, 0, Gbk(index, U'他'))) {
    const std::u32string t = LineText(index, 5, p & format::kLineMask);
    ta[t.substr(1)] = index.AttributionOf(5, p & format::kLineMask).author;
  }
  ASSERT_TRUE(ta.contains(U"山多美石"));
  EXPECT_EQ(poem.lines[0].text[0], U'她');
  ASSERT_TRUE(ta.contains(poem.lines[0].text.substr(1)));
  EXPECT_EQ(poem.lines[0].author, ta[poem.lines[0].text.substr(1)]);
  EXPECT_TRUE(poem.lines[0].adapted);

  // 站 has no line; 战 (zhàn) lends one, so only the first character differs.
  ASSERT_TRUE(index.Postings(5, 0, Gbk(index, U'站')).empty());
  std::set<std::u32string> zhan;
  for (std::uint32_t p : index.Postings(5, 0, Gbk(index, U'战'))) {
    const std::u32string t = LineText(index, 5, p & format::kLineMask);
    zhan.insert(t.substr(1));
  }
  ASSERT_FALSE(zhan.empty());
  Poem z = ComposePoem(index, {.name = U"站", .lineLength = 5, .seed = 4});
  SCOPED_TRACE(Show(z));
  EXPECT_TRUE(z.lines[0].adapted);
  EXPECT_EQ(z.lines[0].text[0], U'站');
  EXPECT_TRUE(zhan.contains(z.lines[0].text.substr(1)));
}

// A character with no GBK form cannot be shown on the page: its line is an
// ordinary one without highlight, and the poem has no character outside GBK.
TEST(ComposePoem, CharacterOutsideGbkGetsAPlainLine) {
  const VerseIndex& index = Fixture();
  Poem poem = ComposePoem(index, {.name = U"\U0002000B山", .lineLength = 5, .seed = 2});
  SCOPED_TRACE(Show(poem));
  ASSERT_EQ(poem.lines.size(), 4u);
  EXPECT_EQ(poem.lines[0].highlight, -1);
  EXPECT_EQ(poem.lines[0].text.size(), 5u);
  EXPECT_EQ(poem.lines[1].text[0], U'山');
  for (const auto& l : poem.lines)
    for (char32_t c : l.text) EXPECT_NE(Gbk(index, c), 0);
}

TEST(ComposePoem, LongNamesGetALineEach) {
  const std::u32string name = U"司马长卿白日青山明月春风秋水流云";
  ASSERT_EQ(name.size(), 16u);
  Poem poem = ComposePoem(Fixture(), {.name = name, .lineLength = 7, .seed = 11});
  SCOPED_TRACE(Show(poem));
  ASSERT_EQ(poem.lines.size(), 16u);
  for (std::size_t i = 0; i < name.size(); ++i) EXPECT_EQ(poem.lines[i].text[0], name[i]);
}

// One index serves many threads at once (the server's workers): seeded
// poems come out as they do on one thread.
TEST(ComposePoem, SharedIndexAcrossThreads) {
  const std::u32string names[] = {U"山月", U"春风白云", U"她们", U"又着"};
  auto poemAt = [&](std::uint64_t k) {
    return ComposePoem(Fixture(), {.name = names[k % 4], .lineLength = k % 2 ? 5 : 7, .seed = k});
  };
  std::vector<Poem> expected;
  for (std::uint64_t k = 0; k < 200; ++k) expected.push_back(poemAt(k));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint64_t k = 0; k < 200; ++k) {
        const Poem p = poemAt(k);
        for (std::size_t i = 0; i < p.lines.size(); ++i)
          mismatches[t] += p.lines[i].text != expected[k].lines[i].text;
        ComposePoem(Fixture(), {.name = names[k % 4]});  // unseeded, alongside
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// On the real index, when it has been built: the program's request and the
// named hard characters.
TEST(ComposePoemOnRealIndex, AnswersCommonAndHardNames) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index) << index.error();
  EXPECT_GT(index->lineCount(5), 1'000'000u);
  EXPECT_GT(index->lineCount(7), 1'000'000u);
  int verbatim = 0, total = 0;
  for (const std::u32string name : {U"张伟", U"王芳", U"李娜", U"她们懂找站", U"欧阳明月"}) {
    for (Placement placement : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
      Poem poem = ComposePoem(*index, {.name = name, .placement = placement, .seed = 1});
      SCOPED_TRACE(Show(poem));
      ASSERT_GE(poem.lines.size(), std::max<std::size_t>(4, name.size()));
      for (std::size_t i = 0; i < name.size(); ++i) {
        const PoemLine& l = poem.lines[i];
        ASSERT_EQ(l.text.size(), 7u);
        EXPECT_EQ(l.text[PositionOf(placement, 7)], name[i]);
        verbatim += l.source == LineSource::kVerbatim;
        ++total;
      }
      // The program's request: the rhyme words of lines 1, 2, 4 differ.
      // (Elsewhere a rare character's only rhyming lines may share one.)
      if (placement == Placement::kHead) {
        std::set<char32_t> ends;
        for (std::size_t i : {0u, 1u, 3u}) ends.insert(poem.lines[i].text.back());
        EXPECT_EQ(ends.size(), 3u);
      }
    }
  }
  EXPECT_GT(verbatim * 2, total);
}

Tone ToneAt(const VerseIndex& index, const std::u32string& line, std::size_t k) {
  return index.ToneOf(Gbk(index, line[k]));
}
bool Differ(Tone a, Tone b) {
  return ToneFits(a, b == Tone::kLevel ? Tone::kOblique : b == Tone::kOblique ? Tone::kLevel : b);
}

// Regulated verse's even places: within a line the 2nd, 4th (and 6th)
// characters alternate; across lines the 2nd characters differ in lines
// 1-2, agree in 2-3, differ in 3-4, and so on. Returns the first line
// (1-based) that breaks it, 0 when none does. `first` is the 0-based
// number of poem.lines[0] in its poem.
std::size_t FirstToneBreak(const VerseIndex& index, const Poem& poem, std::size_t first = 0) {
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    const auto& l = poem.lines[i].text;
    for (std::size_t k = 1; k + 2 < l.size(); k += 2)
      if (!Differ(ToneAt(index, l, k), ToneAt(index, l, k + 2))) return i + 1;
    if (i == 0) continue;
    const Tone a = ToneAt(index, poem.lines[i - 1].text, 1), b = ToneAt(index, l, 1);
    if ((first + i) % 2 == 1 ? !Differ(a, b) : !ToneFits(a, b)) return i + 1;
  }
  return 0;
}

// No rhyme character twice, no two lines on the same last two characters,
// no two lines sharing three characters beyond the name's.
TEST(ComposePoemRepeats, NoRhymeCharacterTwiceAndNoEchoes) {
  const std::u32string names[] = {U"春山明月", U"清风", U"山月清风春明", U"天天天天", U"明"};
  for (int length : {5, 7}) {
    for (const auto& name : names) {
      for (std::uint64_t seed = 1; seed <= 15; ++seed) {
        const Poem poem =
            ComposePoem(Fixture(), {.name = name, .lineLength = length, .seed = seed});
        SCOPED_TRACE(Show(poem));
        std::set<char32_t> ends;
        for (std::size_t i = 0; i < poem.lines.size(); ++i) {
          const auto& a = poem.lines[i].text;
          if (i == 0 || i % 2 == 1) {
            EXPECT_TRUE(ends.insert(a.back()).second) << "line " << i + 1;
          }
          for (std::size_t j = 0; j < i; ++j) {
            const auto& b = poem.lines[j].text;
            EXPECT_NE(a.substr(a.size() - 2), b.substr(b.size() - 2));
            std::set<char32_t> shared;
            for (char32_t c : a)
              if (b.find(c) != std::u32string::npos && name.find(c) == std::u32string::npos)
                shared.insert(c);
            EXPECT_LT(shared.size(), 3u) << Utf8(a) << " / " << Utf8(b);
          }
        }
      }
    }
  }
}

// A character with several lines does not get the same one every time.
TEST(ComposePoemRepeats, ACharacterWithSeveralLinesVaries) {
  for (const char32_t c : {U'春', U'月', U'清'}) {
    ASSERT_GE(Fixture().Postings(5, 0, Gbk(Fixture(), c)).size(), 3u);
    std::map<std::u32string, int> seen;
    int most = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const Poem p =
          ComposePoem(Fixture(), {.name = std::u32string(1, c), .lineLength = 5, .seed = seed});
      most = std::max(most, ++seen[p.lines[0].text]);
    }
    EXPECT_LE(most, 10) << Utf8(std::u32string(1, c));
  }
}

// A theme moves the lines toward it: over many seeds the lines' mean cosine
// with the theme is higher with it than without (by more than 0.02 a line
// over the three themes, on the fixture's small vectors).
TEST(ComposePoemTheme, MovesTheLinesTowardIt) {
  const VerseIndex& index = Fixture();
  // Where the name's best run is already the theme's (明清 and 山居秋暝 for
  // 秋月) a theme has nothing to move: never worse, and better overall.
  double gained = 0;
  for (const std::u32string theme : {U"春花", U"秋月", U"山水"}) {
    const Meaning aim = ThemeMeaning(index, theme);
    ASSERT_GT(Dot(aim, aim), 0.f);
    double with = 0, without = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      for (bool themed : {true, false}) {
        const Poem poem = ComposePoem(
            index, {.name = U"明清", .lineLength = 5, .seed = seed, .theme = themed ? theme : U""});
        // Every line without the name's character: the theme chooses the
        // run, which holds name lines and completing lines alike.
        for (const PoemLine& line : poem.lines) {
          std::vector<std::uint16_t> codes;
          for (char32_t c : line.text) codes.push_back(Gbk(index, c));
          (themed ? with : without) += Cosine(LineMeaning(index, codes, line.highlight), aim);
        }
      }
    }
    EXPECT_GE(with, without) << Utf8(theme) << ": " << with << " vs " << without;
    gained += with - without;
  }
  EXPECT_GT(gained, 0.02 * 30 * 2 * 3);
}

// On the real index: asked for a theme, the lines fitted around a run hold
// the theme's words (its own characters and those nearest it: 边塞 gives
// 烽 戍 塞 羌 …) clearly more often than the same names' lines unasked.
TEST(ComposePoemTheme, FittedLinesHoldTheThemesWords) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index);
  for (const std::u32string theme : {U"边塞", U"送别", U"春"}) {
    SCOPED_TRACE(Utf8(theme));
    std::vector<std::uint16_t> words = NearestCharacters(*index, ThemeMeaning(*index, theme), 24);
    ASSERT_EQ(words.size(), 24u);
    for (char32_t c : theme) words.push_back(Gbk(*index, c));
    int held[2] = {0, 0}, fitted[2] = {0, 0};
    for (const std::u32string name : {U"王建华", U"李静", U"周明", U"陈思远", U"赵雪", U"林晓"})
      for (std::uint64_t seed = 1; seed <= 6; ++seed)
        for (int themed : {0, 1}) {
          const Poem poem =
              ComposePoem(*index, {.name = name, .seed = seed, .theme = themed ? theme : U""});
          for (std::size_t i = 0; i < poem.lines.size(); ++i) {
            const bool inRun =
                std::any_of(poem.runs.begin(), poem.runs.end(), [&](const PoemRun& r) {
                  return static_cast<int>(i) >= r.first && static_cast<int>(i) < r.first + r.count;
                });
            if (inRun) continue;
            ++fitted[themed];
            const std::u32string& text = poem.lines[i].text;
            held[themed] += std::any_of(text.begin() + 1, text.end(), [&](char32_t c) {
              return std::find(words.begin(), words.end(), Gbk(*index, c)) != words.end();
            });
          }
        }
    ASSERT_GT(fitted[0], 0);
    ASSERT_GT(fitted[1], 0);
    EXPECT_GT(static_cast<double>(held[1]) / fitted[1],
              static_cast<double>(held[0]) / fitted[0] + 0.1)
        << held[1] << " of " << fitted[1] << " against " << held[0] << " of " << fitted[0];
  }
}

// Lines from the whole index (a one-character name's lines 2 to 4) always
// have a line of the wanted pattern and rhyme to take: from any placement and length
// they keep it inside each line and across lines 2-3 (agree) and 3-4 (differ).
// (5-character lines: the fixture has too few 7-character ones to offer
// every rhyme with both patterns.)
TEST(ComposePoemTones, CompletingLinesKeepThePatternAcrossLines) {
  for (Placement placement : {Placement::kHead, Placement::kMiddle, Placement::kTail}) {
    for (int length : {5}) {
      // (Characters of well-stocked rhymes: at the tail the name's own class
      // rules, and a scarce one would put the rhyme before the pattern.)
      for (const std::u32string name : {U"春", U"山", U"清"}) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
          Poem poem = ComposePoem(Fixture(), {.name = name,
                                              .lineLength = length,
                                              .placement = placement,
                                              .rhyme = RhymeScheme::kQuatrain,
                                              .seed = seed});
          poem.lines.erase(poem.lines.begin());  // lines 2-4: 对 becomes the pair's second step
          const std::size_t broken = FirstToneBreak(Fixture(), poem, 1);
          EXPECT_EQ(broken, 0u) << "line " << broken + 1 << ": " << Show(poem);
        }
      }
    }
  }
}

// A character with a single line decides the pattern: asking again must
// not trade the other lines' pattern for variety the character cannot have.
TEST(ComposePoemTones, ACharacterWithOneLineSetsThePatternOnEveryAsk) {
  const VerseIndex& index = Fixture();
  auto text = [&](std::uint32_t line) { return LineText(index, 5, line); };
  auto regulated = [&](const std::u32string& t) {
    return Differ(ToneAt(index, t, 1), ToneAt(index, t, 3));
  };
  auto endsLevel = [&](const std::u32string& t) {
    return index.ToneOf(Gbk(index, t.back())) == Tone::kLevel;
  };
  // X: one 5-character line in all, regulated, ending level, its 2nd
  // character's tone known. Y: a character with a line that fits before it.
  char32_t x = 0, y = 0;
  std::set<char32_t> heads;
  for (std::uint32_t line = 0; line < index.lineCount(5); ++line) heads.insert(text(line)[0]);
  for (char32_t c : heads) {
    const auto list = index.Postings(5, 0, Gbk(index, c));
    if (list.size() != 1 || index.DonorsOf(Gbk(index, c)).size() > 0) continue;
    const std::u32string only = text(list[0] & format::kLineMask);
    const Tone second = ToneAt(index, only, 1);
    if (!regulated(only) || !endsLevel(only) ||
        (second != Tone::kLevel && second != Tone::kOblique))
      continue;
    for (char32_t other : std::u32string_view(U"春山风月花天云人")) {
      for (std::uint32_t p : index.Postings(5, 0, Gbk(index, other))) {
        const std::u32string t = text(p & format::kLineMask);
        if (regulated(t) && endsLevel(t) && t.back() != only.back() &&
            index.RhymeOf(Gbk(index, t.back())) == index.RhymeOf(Gbk(index, only.back())) &&
            Differ(ToneAt(index, t, 1), second))
          y = other;
      }
      if (y) break;
    }
    if (y) {
      x = c;
      break;
    }
  }
  ASSERT_TRUE(x && y) << "the fixture should hold such a pair";
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const Poem poem =
        ComposePoem(index, {.name = std::u32string{y, x}, .lineLength = 5, .seed = seed});
    SCOPED_TRACE(Show(poem));
    EXPECT_EQ(FirstToneBreak(index, poem), 0u);
  }
}

// On the real index, when it has been built: the program's request and
// longer poems keep the pattern across every line in nearly all poems
// (a rare character may have no line that keeps both rhyme and pattern).
TEST(ComposePoemTones, HoldOnTheRealIndex) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index);
  const std::u32string names[] = {U"王建华", U"刘思远", U"陈雨桐",           U"杨春生",
                                  U"周子涵", U"吴天明", U"赵秋云",           U"孙志强",
                                  U"郑清风", U"何晓月", U"东方朔风雪夜归人", U"慕容山水长"};
  for (int length : {5, 7}) {
    int poems = 0, held = 0;
    for (const auto& name : names)
      for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const Poem poem = ComposePoem(*index, {.name = name, .lineLength = length, .seed = seed});
        ++poems;
        const std::size_t broken = FirstToneBreak(*index, poem);
        held += broken == 0;
        if (broken) std::printf("line %zu: %s\n", broken, Show(poem).c_str());
      }
    EXPECT_GE(held * 10, poems * 9) << length << " characters: " << held << " of " << poems;
  }
}

bool InGb2312(std::uint16_t g) {
  const int lead = g >> 8, trail = g & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// On the real index: no run from a gatha, a eulogy or a word game
// (plain_verse.h), and hardly a line, though such verse is rich in the
// rare characters of given names (珂 琦 瀚 澜 …).
TEST(ComposePoemReadable, RunsAndLinesComeFromPlainVerse) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index);
  const std::u32string_view surnames = U"纪裴管翟骆邢靳乔苗项";
  const std::u32string_view given = U"菁翰朗韵薇珂澜炜淳琦";
  int lines = 0, notPlain = 0;
  for (std::size_t k = 0; k < surnames.size(); ++k)
    for (const std::u32string& name :
         {std::u32string{surnames[k], given[k]},
          std::u32string{surnames[k], given[k], given[(k + 3) % given.size()]}})
      for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const Poem poem = ComposePoem(*index, {.name = name, .seed = seed});
        SCOPED_TRACE(Show(poem));
        for (const PoemRun& run : poem.runs) EXPECT_TRUE(PlainVerse(run.title)) << run.title;
        for (const PoemLine& line : poem.lines) {
          ++lines;
          notPlain += !PlainVerse(line.title);
        }
      }
  EXPECT_LE(notPlain * 50, lines) << notPlain << " of " << lines;
}

// On the real index: a third line (one that does not rhyme) takes the
// name's character in a line of its own, even one ending level, before a
// line the character is put into: 伦竹吟风 reads, 莉士传呼 (for 力士) does not.
// Only a character with no line of its own at the head is put in.
TEST(ComposePoemReadable, AThirdLineKeepsItsOwnWordsBeforeItsEnd) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index);
  int own = 0;
  for (char32_t c : std::u32string_view(U"琛毓娜娴伦琰瑗滢莉")) {
    // A line of its own at the head whose other characters a reader knows
    // (GB2312); one holding an odd character still comes after a lent line.
    bool hasOwn = false;
    for (std::uint32_t p : index->Postings(7, 0, Gbk(*index, c))) {
      std::uint16_t buf[7];
      const auto codes = index->LineCodes(7, p & format::kLineMask, buf);
      hasOwn |= std::all_of(codes.begin() + 1, codes.end(), [](std::uint16_t g) {
        return (g >> 8) >= 0xA1 && (g >> 8) <= 0xF7 && (g & 0xFF) >= 0xA1;
      });
    }
    own += hasOwn;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      const Poem poem = ComposePoem(*index, {.name = std::u32string(U"李明") + c, .seed = seed});
      SCOPED_TRACE(Show(poem));
      ASSERT_EQ(poem.lines.size(), 4u);
      if (hasOwn) {
        EXPECT_FALSE(poem.lines[2].adapted);
      }
    }
  }
  EXPECT_GE(own, 4);  // the case is there to be seen
}

// On the real index: a name line shows a character outside GB2312 only
// when the character has no real line at the head, every other character
// in GB2312, that ends as the line must (rhyme class and level tone for
// lines 1, 2 and 4; oblique for line 3) on an end no other rhyming line took.
TEST(ComposePoemReadable, OddCharactersOnlyWhenNoReadableLineKeepsTheEnd) {
  SKIP_WITHOUT_REAL_INDEX();
  auto index = VerseIndex::Open(REAL_INDEX);
  ASSERT_TRUE(index);
  // Common surnames and given-name characters, crossed; some of their
  // lines carry an odd character, and some do not.
  std::vector<std::u32string> names;
  const std::u32string_view surnames = U"钱葛程邱覃冯姜梁李张";
  const std::u32string_view given = U"斌宏萱杰琪萍娜瑜婧翊";
  for (std::size_t k = 0; k < surnames.size(); ++k) names.push_back({surnames[k], given[k]});
  int odd = 0;
  for (int length : {5, 7})
    for (const auto& name : names)
      for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        const Poem poem = ComposePoem(*index, {.name = name, .lineLength = length, .seed = seed});
        SCOPED_TRACE(Show(poem));
        int cls = 0;
        for (int r = 1; r <= kRhymeClassCount; ++r)
          if (RhymeClassName(r) == poem.rhymeGroup) cls = r;
        for (std::size_t i = 0; i < name.size(); ++i) {
          const std::u32string& text = poem.lines[i].text;
          bool shown = false;
          for (std::size_t k = 1; k < text.size(); ++k) shown |= !InGb2312(Gbk(*index, text[k]));
          if (!shown || poem.lines[i].source != LineSource::kVerbatim) continue;
          ++odd;
          const bool rhymes = i == 0 || i % 2 == 1;
          std::set<std::uint16_t> taken;
          for (std::size_t j = 0; j < poem.lines.size(); ++j)
            if (j != i && (j == 0 || j % 2 == 1))
              taken.insert(Gbk(*index, poem.lines[j].text.back()));
          for (std::uint32_t p : index->Postings(length, 0, Gbk(*index, name[i]))) {
            std::uint16_t buf[7];
            const auto codes = index->LineCodes(length, p & format::kLineMask, buf);
            bool readable = true;
            for (std::size_t k = 1; k < codes.size(); ++k) readable &= InGb2312(codes[k]);
            const bool keepsEnd = rhymes
                                      ? index->RhymeOf(codes.back()) == cls &&
                                            ToneFits(index->ToneOf(codes.back()), Tone::kLevel) &&
                                            !taken.contains(codes.back())
                                      : ToneFits(index->ToneOf(codes.back()), Tone::kOblique);
            EXPECT_FALSE(readable && keepsEnd)
                << "line " << i + 1 << " passed over "
                << Utf8(std::u32string(1, index->ToUnicode(codes[1])));
          }
        }
      }
  // The list holds characters whose lines often carry one.
  EXPECT_GT(odd, 0);
}
}  // namespace
}  // namespace cangtou::poemsvc
