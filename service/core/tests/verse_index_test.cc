#include "service/core/verse_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "service/core/compose.h"
#include "service/core/tests/test_util.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Gbk;
using testing::LineText;

// Opening: what a damaged or foreign file gives.
class OpenTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("poemcore_" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    paths_.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (auto& p : paths_) std::filesystem::remove(p);
  }
  std::vector<std::filesystem::path> paths_;
};

TEST_F(OpenTest, RejectsMissingShortForeignAndTruncatedFiles) {
  std::ifstream in(FIXTURE_INDEX, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), sizeof(format::Header));
  std::string wrongVersion = good;
  wrongVersion[8] = 99;  // formatVersion
  struct Row {
    const char* name;
    std::string path;
    const char* reason;
  } rows[] = {
      {"missing", "/nonexistent/verse.idx", "No such file"},
      {"short", Write("short", "CTVERSE1"), "too short"},
      {"foreign", Write("foreign", std::string(4096, 'x')), "wrong magic"},
      {"truncated", Write("truncated", good.substr(0, good.size() / 2)), "out of bounds"},
      {"old format", Write("version", wrongVersion), "rebuild"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto opened = VerseIndex::Open(r.path);
    EXPECT_FALSE(opened.has_value());
    EXPECT_NE(opened.error().find(r.reason), std::string::npos) << opened.error();
  }
}

// A damaged index that still passes the header checks (flipped bytes in
// its tables) gives odd poems, never a read outside the mapping: every
// lookup is bounds-checked where it is used. Run under ASan to see it.
TEST_F(OpenTest, DamagedTablesNeverReadOutOfBounds) {
  std::ifstream in(FIXTURE_INDEX, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  int opened = 0;
  for (int round = 0; round < 40; ++round) {
    std::string bad = good;
    format::Header h;
    std::memcpy(&h, good.data(), sizeof h);
    // Open checks the posting tables and the strings' end; damage the rest.
    const format::Section damageable[] = {
        format::kText5,      format::kText7,        format::kPoemOf5,   format::kPoemOf7,
        format::kPostings,   format::kFiller5,      format::kFiller7,   format::kPoems,
        format::kCharInfo,   format::kGbkToUnicode, format::kNameForms, format::kDonors,
        format::kRunPoems5,  format::kRunPoems7,    format::kRunLines5, format::kRunLines7,
        format::kRunPostings};
    for (int k = 0; k < 200; ++k) {
      const auto& ref = h.sections[damageable[next() % std::size(damageable)]];
      if (ref.size == 0) continue;
      bad[ref.offset + next() % ref.size] = static_cast<char>(next());
    }
    auto index = VerseIndex::Open(Write("damaged", bad));
    if (!index) continue;
    ++opened;
    for (Placement p : {Placement::kHead, Placement::kTail, Placement::kMiddle}) {
      for (int length : {5, 7}) {
        Poem poem = ComposePoem(*index, {.name = U"山她又着張",
                                         .lineLength = length,
                                         .placement = p,
                                         .seed = static_cast<unsigned>(round)});
        EXPECT_EQ(poem.lines.size(), 5u);
      }
    }
  }
  EXPECT_EQ(opened, 40);  // such damage is not Open's to find
}

TEST(VerseIndex, CarriesTheCorpusVersionAndCounts) {
  const VerseIndex& index = Fixture();
  EXPECT_EQ(index.corpusVersion(), "chinese-poetry-fixture 1.0.0");
  EXPECT_GT(index.lineCount(5), 100u);
  EXPECT_GT(index.lineCount(7), 50u);
  EXPECT_EQ(index.lineCount(6), 0u);
}

// Every posting filed under a character really has that character there.
TEST(VerseIndex, PostingsHoldTheirCharacterAtTheirPosition) {
  const VerseIndex& index = Fixture();
  const std::pair<int, int> filed[] = {{5, 0}, {5, 2}, {5, 4}, {7, 0},
                                       {7, 2}, {7, 3}, {7, 4}, {7, 6}};
  for (auto [length, position] : filed) {
    SCOPED_TRACE(::testing::Message() << length << "@" << position);
    int seen = 0;
    for (std::uint32_t line = 0; line < index.lineCount(length); ++line) {
      std::uint16_t buf[7];
      const std::uint16_t c = index.LineCodes(length, line, buf)[position];
      auto list = index.Postings(length, position, c);
      EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
      const bool found = std::any_of(list.begin(), list.end(), [&](std::uint32_t p) {
        return (p & format::kLineMask) == line;
      });
      EXPECT_TRUE(found) << testing::Utf8(LineText(index, length, line));
      ++seen;
    }
    EXPECT_GT(seen, 0);
  }
  EXPECT_TRUE(index.Postings(5, 1, Gbk(index, U'山')).empty());  // position not filed
  EXPECT_TRUE(index.Postings(5, 0, 0x0041).empty());             // not a GBK double byte
}

TEST(VerseIndex, LinesAreSimplifiedAndCredited) {
  const VerseIndex& index = Fixture();
  // 秦川雄帝宅 opens the fixture's first Tang poem, by 太宗皇帝.
  std::uint32_t line = UINT32_MAX;
  for (std::uint32_t p : index.Postings(5, 0, Gbk(index, U'秦')))
    if (LineText(index, 5, p & format::kLineMask) == U"秦川雄帝宅") line = p & format::kLineMask;
  ASSERT_NE(line, UINT32_MAX);
  auto a = index.AttributionOf(5, line);
  EXPECT_EQ(a.author, "太宗皇帝");
  EXPECT_EQ(a.dynasty, "唐");
  EXPECT_EQ(a.title, "帝京篇十首 一");
  // 函谷壯皇居 is filed simplified.
  EXPECT_FALSE(index.Postings(5, 4, Gbk(index, U'居')).empty());
  std::uint16_t buf[7];
  EXPECT_TRUE(index.LineCodes(5, index.lineCount(5), buf).empty());
  EXPECT_TRUE(index.AttributionOf(5, index.lineCount(5)).author.empty());
}

// Tones come from the corpus marks: entering-tone characters stay oblique
// although Mandarin reads them level (白 bái, 国 guó).
TEST(VerseIndex, ToneAndRhymeOfKnownCharacters) {
  const VerseIndex& index = Fixture();
  struct Row {
    char32_t c;
    Tone tone;
    int rhyme;
  } rows[] = {
      {U'山', Tone::kLevel, 8},   {U'天', Tone::kLevel, 8},    {U'春', Tone::kLevel, 9},
      {U'月', Tone::kOblique, 3}, {U'白', Tone::kOblique, 4},  {U'国', Tone::kOblique, 2},
      {U'风', Tone::kLevel, 11},  {U'日', Tone::kOblique, 13},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Utf8(std::u32string(1, r.c)));
    EXPECT_EQ(index.ToneOf(Gbk(index, r.c)), r.tone);
    EXPECT_EQ(index.RhymeOf(Gbk(index, r.c)), r.rhyme);
  }
}

TEST(VerseIndex, TypedFormsFindTheSimplifiedCharacter) {
  const VerseIndex& index = Fixture();
  EXPECT_EQ(index.FormsOf(U'張').primary, index.FormsOf(U'张').primary);
  EXPECT_EQ(index.ToUnicode(index.FormsOf(U'張').primary), U'张');
  EXPECT_EQ(index.ToUnicode(index.FormsOf(U'國').primary), U'国');
  // 着 is filed as itself and also tried as 著.
  const CharForms zhe = index.FormsOf(U'着');
  EXPECT_EQ(index.ToUnicode(zhe.primary), U'着');
  EXPECT_TRUE(std::find(std::begin(zhe.variants), std::end(zhe.variants), Gbk(index, U'著')) !=
              std::end(zhe.variants));
  EXPECT_EQ(index.FormsOf(U'a').primary, 0);
  EXPECT_EQ(index.FormsOf(0x2000B).primary, 0);  // no GBK form
}

// Lines lent to a character that has none: its same-meaning variant first,
// then kindred characters (its radical, a word of its gloss), then
// characters of the same syllable and tone that have lines.
TEST(VerseIndex, DonorsShareMeaningOrSound) {
  const VerseIndex& index = Fixture();
  auto ta = index.DonorsOf(Gbk(index, U'她'));
  ASSERT_FALSE(ta.empty());
  EXPECT_EQ(index.ToUnicode(ta[0]), U'他');
  auto zhan = index.DonorsOf(Gbk(index, U'站'));
  EXPECT_NE(std::find(zhan.begin(), zhan.end(), Gbk(index, U'战')), zhan.end());
  for (std::uint16_t d : zhan) {
    EXPECT_NE(d, Gbk(index, U'站'));
    EXPECT_EQ(index.ToneOf(d), Tone::kOblique);  // zhàn, like 站
  }
  EXPECT_TRUE(index.DonorsOf(0x0041).empty());
  // 璐, a jade, borrows the lines of 玉 before those of 路, its sound alone
  // (路逢 would read as 璐逢, a pun no reader follows); 霖, long rain, those
  // of 雨.
  const auto place = [&](char32_t of, char32_t donor) {
    auto d = index.DonorsOf(Gbk(index, of));
    return std::find(d.begin(), d.end(), Gbk(index, donor)) - d.begin();
  };
  const auto lu = index.DonorsOf(Gbk(index, U'璐'));
  ASSERT_LT(place(U'璐', U'玉'), std::ssize(lu));
  ASSERT_LT(place(U'璐', U'路'), std::ssize(lu));
  EXPECT_LT(place(U'璐', U'玉'), place(U'璐', U'路'));
  EXPECT_LT(place(U'霖', U'雨'), std::ssize(index.DonorsOf(Gbk(index, U'霖'))));
  // Kindred by radical and gloss, not by gloss alone: 碧 ("jade; green", of
  // the stone radical) has lines but lends none to 璐.
  EXPECT_EQ(place(U'璐', U'碧'), std::ssize(lu));
}

// The run tables: every run poem an even count of at least four lines, each
// place's line real and found back; every run list ascending, each place's
// line holding its character where the list files it.
TEST(VerseIndex, RunTablesHoldWholePoemsInOrder) {
  const VerseIndex& index = Fixture();
  for (int length : {5, 7}) {
    ASSERT_GT(index.RunPoemCount(length), 0u) << length;
    for (std::uint32_t r = 0; r < index.RunPoemCount(length); ++r) {
      const auto poem = index.RunPoemAt(length, r);
      EXPECT_GE(poem.count, 4u);
      EXPECT_EQ(poem.count % 2, 0u);
      EXPECT_EQ(index.RunPoemOfRecord(length, poem.poem), r);
      EXPECT_FALSE(index.PoemAttribution(poem.poem).author.empty());
      for (std::uint32_t k = 0; k < poem.count; ++k) {
        EXPECT_LT(index.RunLine(length, poem.first + k), index.lineCount(length));
        EXPECT_EQ(index.RunPoemOfPlace(length, poem.first + k), r);
      }
    }
    for (const format::ListKey& key : format::kRunLists) {
      if (key.lineLength != length) continue;
      for (char32_t c : std::u32string_view(U"明清山月春天人")) {
        const auto places = index.RunPostings(length, key.position, testing::Gbk(index, c));
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
        for (std::uint32_t p : places)
          EXPECT_EQ(
              testing::LineText(index, length,
                                index.RunLine(length, p))[static_cast<std::size_t>(key.position)],
              c);
      }
    }
  }
  // 山居秋暝 stands whole, in its order.
  const std::u32string lines[] = {U"空山新雨后", U"天气晚来秋", U"明月松间照", U"清泉石上流",
                                  U"竹喧归浣女", U"莲动下渔舟", U"随意春芳歇", U"王孙自可留"};
  bool found = false;
  for (std::uint32_t p : index.RunPostings(5, 0, testing::Gbk(index, U'空'))) {
    const auto poem = index.RunPoemAt(5, index.RunPoemOfPlace(5, p));
    if (p != poem.first || poem.count != 8 ||
        testing::LineText(index, 5, index.RunLine(5, p)) != lines[0])
      continue;
    found = true;
    for (std::uint32_t k = 0; k < 8; ++k)
      EXPECT_EQ(testing::LineText(index, 5, index.RunLine(5, p + k)), lines[k]);
    EXPECT_EQ(index.PoemAttribution(poem.poem).title, "山居秋暝");
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(index.RunPoemAt(5, index.RunPoemCount(5)).count, 0u);
  EXPECT_EQ(index.RunLine(5, UINT32_MAX), UINT32_MAX);
  EXPECT_TRUE(index.RunPostings(5, 1, testing::Gbk(index, U'山')).empty());
}

}  // namespace
}  // namespace cangtou::poemsvc
