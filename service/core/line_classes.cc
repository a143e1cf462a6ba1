/*
 * Gives each GBK slot a tone and a rhyme class from its Mandarin reading and the corpus tone
 * counts. It then classifies every line of both lengths: the line's marks are overridden by those
 * character tones, tested against the regulated pattern, and packed with the line number into a
 * posting. ClassifyLines reads the CharInfos table by slot, so that table must be built first.
 */
#include "service/core/line_classes.h"

#include <string_view>

#include "service/core/han.h"
#include "service/core/meaning_builder.h"

namespace cangtou::poemsvc {

namespace fmt = format;

std::vector<fmt::CharInfo> CharInfos(const GbkTable& gbk, const Unihan& unihan,
                                     const std::vector<std::array<std::uint32_t, 2>>& toneCounts) {
  // Slots that are empty or not Han keep {0, 0}.
  std::vector<fmt::CharInfo> info(fmt::kSlotCount, fmt::CharInfo{0, 0});
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp)) continue;
    std::string_view pinyin;
    // A character with no Mandarin reading passes an empty pinyin to the rhyme and tone helpers.
    if (auto it = unihan.mandarin.find(cp); it != unihan.mandarin.end()) pinyin = it->second;
    info[static_cast<std::size_t>(slot)].rhyme =
        static_cast<std::uint8_t>(RhymeClassOfPinyin(pinyin));
    const auto [level, oblique] = toneCounts[static_cast<std::size_t>(slot)];
    info[static_cast<std::size_t>(slot)].tone =
        static_cast<std::uint8_t>(ToneFromMarks(level, oblique, MandarinToneOfPinyin(pinyin)));
  }
  return info;
}

bool RegulatedPattern(const Marks& m, int n) {
  // o is 0 for five characters and 2 for seven. So o+1 and o+3 name the 2nd and 4th characters of
  // a 5-character line, and the 4th and 6th of a 7-character one.
  const int o = n - 5;  // 7-character lines carry two characters in front
  auto level = [&](int k) { return m[static_cast<std::size_t>(k)] == Tone::kLevel; };
  auto oblique = [&](int k) { return m[static_cast<std::size_t>(k)] == Tone::kOblique; };
  // same holds only when both tones are definite and equal, so an unknown or either-way tone never
  // fails a test.
  auto same = [&](int a, int b) { return (level(a) && level(b)) || (oblique(a) && oblique(b)); };
  if (same(o + 1, o + 3)) return false;
  if (n == 7 && same(1, 3)) return false;
  // At n=5 this tests indices 2, 3 and 4, the last three characters.
  if (level(n - 1) && level(n - 2) && level(n - 3)) return false;
  // The line ends level and its one level tone at o+1 sits between two oblique ones.
  if (level(n - 1) && level(o + 1) && oblique(o) && oblique(o + 2)) return false;
  return true;
}

LinePostings ClassifyLines(const std::array<LineSet, 2>& lines,
                           const std::vector<fmt::CharInfo>& info, const Meaning& meaning,
                           IndexStats& stats) {
  LinePostings postings;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const LineSet& set = lines[l];
    const int n = set.length;
    postings[l].resize(set.size());
    for (std::uint32_t line = 0; line < set.size(); ++line) {
      // The characters' own tones, the system the composer's checks and
      // a reader's ear share; the line's marks decide only where a
      // character is read both ways.
      Marks m = set.marks[line];
      for (int k = 0; k < n; ++k) {
        const auto own = static_cast<Tone>(
            info[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, k)))].tone);
        auto& t = m[static_cast<std::size_t>(k)];
        // A character with a definite level or oblique tone overrides the line's mark. Otherwise
        // the mark stands, unless it is unknown, in which case the character's own value is taken.
        if (own == Tone::kLevel || own == Tone::kOblique || t == Tone::kUnknown) t = own;
      }
      const bool regulated = RegulatedPattern(m, n);
      (n == 5 ? stats.regulated5 : stats.regulated7) += regulated;
      const fmt::CharInfo end =
          info[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, n - 1)))];
      const fmt::LineClass c{
          .regulated = regulated,
          .obliqueEnd = m[static_cast<std::size_t>(n - 1)] == Tone::kOblique,
          .secondOblique = m[1] == Tone::kOblique,
          .topic = NearestCentre(meaning.topics, CentredLine(meaning, set, line)),
          .rhyme = end.rhyme};
      // Postings are indexed by line number, so their order matches the LineSet.
      postings[l][line] = fmt::MakePosting(line, c);
    }
  }
  return postings;
}

}  // namespace cangtou::poemsvc
