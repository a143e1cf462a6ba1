/*
 * Gives pinyin for characters whose reading in verse depends on the tone the verse asks of them.
 * LineEndTone decides, from the rhyme scheme, which tone a line's last character needs.
 * VerseReading looks the character up in kToned and picks a reading of that tone, preferring one
 * in the poem's rhyme class. ReadingsList walks every line of a poem through both and builds the
 * hidden list markup.
 */
#include "service/server/verse_readings.h"

#include <array>

namespace cangtou::poemsvc {
namespace {

// Characters read differently by the tone a verse gives them; the first
// reading of each side is the usual one, the others are kept for the rhyme.
struct TonedReadings {
  char32_t character;
  // Up to two readings per tone; unused slots and sides stay empty, and an empty side makes
  // VerseReading return "".
  std::array<std::string_view, 2> level, oblique;
  std::string_view classical;  // when the tone is free: where today's usual reading misleads
};

constexpr TonedReadings kToned[] = {
    {U'看', {"kān"}, {"kàn"}, {}},
    {U'行', {"xíng", "háng"}, {"xìng", "hàng"}, {}},
    {U'长', {"cháng"}, {"zhǎng"}, "cháng"},
    {U'重', {"chóng"}, {"zhòng"}, {}},
    {U'为', {"wéi"}, {"wèi"}, {}},
    {U'思', {"sī"}, {"sì"}, {}},
    {U'教', {"jiāo"}, {"jiào"}, {}},
    {U'过', {"guō"}, {"guò"}, {}},
    {U'听', {"tīng"}, {"tìng"}, {}},
    {U'忘', {"wáng"}, {"wàng"}, {}},
    {U'中', {"zhōng"}, {"zhòng"}, {}},
    {U'相', {"xiāng"}, {"xiàng"}, {}},
    {U'应', {"yīng"}, {"yìng"}, {}},
    {U'更', {"gēng"}, {"gèng"}, {}},
    {U'乘', {"chéng"}, {"shèng"}, {}},
    {U'胜', {"shēng"}, {"shèng"}, {}},
    {U'量', {"liáng"}, {"liàng"}, {}},
    {U'论', {"lún"}, {"lùn"}, {}},
    {U'骑', {"qí"}, {"jì"}, {}},
    {U'冠', {"guān"}, {"guàn"}, {}},
    {U'间', {"jiān"}, {"jiàn"}, {}},
    {U'将', {"jiāng"}, {"jiàng"}, {}},
    {U'还', {"huán"}, {}, "huán"},
    {U'谁', {"shuí"}, {}, "shuí"},
};

// Returns the 1-based class whose name matches, or 0 for an empty or unknown name, which
// VerseReading treats as no rhyme.
int RhymeClassNamed(std::string_view name) {
  for (int k = 1; k <= kRhymeClassCount; ++k)
    if (!name.empty() && RhymeClassName(k) == name) return k;
  return 0;
}

}  // namespace

Tone LineEndTone(RhymeScheme rhyme, std::size_t line) {
  const bool evenLine = line % 2 == 1;  // the 2nd, 4th, … line
  switch (rhyme) {
    case RhymeScheme::kQuatrain:
      // Line indexes are 0-based, so a four-line quatrain gets level, level, oblique, level.
      return line == 0 || evenLine ? Tone::kLevel : Tone::kOblique;
    case RhymeScheme::kEven:
      return evenLine ? Tone::kLevel : Tone::kUnknown;
    case RhymeScheme::kNone:
      break;
  }
  return Tone::kUnknown;
}

std::string_view VerseReading(char32_t c, Tone tone, int rhymeClass) {
  for (const TonedReadings& t : kToned) {
    if (t.character != c) continue;
    if (tone == Tone::kUnknown) return t.classical;
    const auto& side = tone == Tone::kLevel ? t.level : t.oblique;
    // For 行 on a level end in the class that háng belongs to, háng wins over xíng; when none
    // matches, the first reading of the side is used.
    for (std::string_view reading : side)
      if (!reading.empty() && rhymeClass != 0 && RhymeClassOfPinyin(reading) == rhymeClass)
        return reading;
    return side[0];
  }
  return {};
}

std::string ReadingsList(const Poem& poem, RhymeScheme rhyme, bool (*shown)(char32_t)) {
  const int rhymeClass = RhymeClassNamed(poem.rhymeGroup);
  std::string list = "<ol class=\"pinyin\" hidden>\n";
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    const std::u32string& text = poem.lines[i].text;
    std::size_t last = text.size();
    while (last > 0 && !shown(text[last - 1])) --last;
    std::string item;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (!shown(text[k])) continue;
      const bool end = k + 1 == last;
      const Tone tone = end ? LineEndTone(rhyme, i) : Tone::kUnknown;
      // Only a rhyming end takes the poem's rhyme class.
      const std::string_view reading =
          VerseReading(text[k], tone, end && tone == Tone::kLevel ? rhymeClass : 0);
      if (!item.empty()) item += ' ';
      // "-" leaves the reading of this character to the program's own table.
      item += reading.empty() ? std::string_view("-") : reading;
    }
    list += "<li>" + item + "</li>\n";
  }
  return list + "</ol>\n";
}

}  // namespace cangtou::poemsvc
