/*
 * Tests how pinyin readings are chosen for a poem. LineEndTone gives the tone a line's last
 * character must have, from the rhyme scheme and the line's zero-based index. VerseReading uses
 * that tone and a rhyme class to pick among a polyphone's readings; it returns an empty string
 * when no choice is needed. ReadingsList builds a hidden list with one item per line and one
 * syllable per shown character, using "-" where nothing is chosen. RenderPoemPage places that list
 * after the poem element.
 */
#include "service/server/verse_readings.h"

#include <gtest/gtest.h>

#include "service/server/page.h"

namespace cangtou::poemsvc {
namespace {

TEST(LineEndTone, TheSchemeFixesTheRhymingAndTheThirdLineEnds) {
  struct Case {
    RhymeScheme rhyme;
    std::vector<Tone> ends;  // lines 1..5
  };
  const Tone L = Tone::kLevel, O = Tone::kOblique, U = Tone::kUnknown;
  const Case cases[] = {
      {RhymeScheme::kQuatrain, {L, L, O, L, O}},
      {RhymeScheme::kEven, {U, L, U, L, U}},
      {RhymeScheme::kNone, {U, U, U, U, U}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rhyme));
    for (std::size_t i = 0; i < c.ends.size(); ++i) EXPECT_EQ(LineEndTone(c.rhyme, i), c.ends[i]);
  }
}

TEST(VerseReading, TheToneAndTheRhymeChooseAmongAPolyphonesReadings) {
  struct Case {
    char32_t c;
    Tone tone;
    int rhymeClass;
    std::string_view expected;
  };
  const Case cases[] = {
      {U'看', Tone::kLevel, 0, "kān"},     {U'看', Tone::kOblique, 0, "kàn"},
      {U'看', Tone::kUnknown, 0, ""},  // today's usual reading will do
      {U'行', Tone::kLevel, 0, "xíng"},    {U'行', Tone::kLevel, 10, "háng"},  // rhyming in 唐
      {U'行', Tone::kLevel, 11, "xíng"},                                       // rhyming in 庚
      {U'长', Tone::kUnknown, 0, "cháng"}, {U'长', Tone::kOblique, 0, "zhǎng"},
      {U'谁', Tone::kUnknown, 0, "shuí"},  // the verse's, not today's shéi
      {U'还', Tone::kOblique, 0, ""},      // no oblique reading: left to the program
      {U'张', Tone::kLevel, 10, ""},       // one reading only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.c)) + " " +
                 std::to_string(static_cast<int>(c.tone)));
    EXPECT_EQ(VerseReading(c.c, c.tone, c.rhymeClass), c.expected);
  }
}

// Only the text varies; the source fields are fixed, and the rhyme class left at 0 yields the
// class-0 readings.
PoemLine Line(std::u32string text) { return {std::move(text), 0, "李白", "唐", "诗", false}; }

TEST(ReadingsList, OneItemPerLineOneSyllablePerShownCharacter) {
  const Poem poem{{Line(U"看山看水看"), Line(U"白云千里看"), Line(U"一片冰心看"), Line(U"<行>")},
                  ""};
  const std::string list =
      ReadingsList(poem, RhymeScheme::kQuatrain, [](char32_t c) { return c != U'<' && c != U'>'; });
  EXPECT_EQ(list,
            "<ol class=\"pinyin\" hidden>\n"
            "<li>- - - - kān</li>\n"  // line 1 rhymes: level
            "<li>- - - - kān</li>\n"
            "<li>- - - - kàn</li>\n"  // line 3 ends oblique
            "<li>xíng</li>\n"         // the brackets are not shown, so the end is 行
            "</ol>\n");
}

TEST(ReadingsList, FollowsThePoemElementOnThePage) {
  const Poem poem{{Line(U"千里江山看"), Line(U"一年好景看")}, ""};
  const std::string page = RenderPoemPage(U"千一", poem, RhymeScheme::kQuatrain).str();
  // The list must start after the first poem element closes.
  const std::size_t element = page.find("</div></li>");
  const std::size_t list = page.find("<ol class=\"pinyin\" hidden>");
  ASSERT_NE(list, std::string::npos);
  EXPECT_LT(element, list);
}

}  // namespace
}  // namespace cangtou::poemsvc
