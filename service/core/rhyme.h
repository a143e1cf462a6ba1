// The rhyme and tone system of the poem service: the modern fourteen rhymes
// (中华新韵), classes taken from a character's Mandarin final:
//   1 麻 a ia ua        2 波 o e uo         3 皆 ie üe        4 开 ai uai
//   5 微 ei ui          6 豪 ao iao         7 尤 ou iu        8 寒 an ian uan üan
//   9 文 en in un ün   10 唐 ang iang uang 11 庚 eng ing ong iong
//  12 齐 i er ü        13 支 -i (zhi chi shi ri zi ci si)     14 姑 u
// Tone: level (平) or oblique (仄). A character's tone is taken from the
// corpus's own 平/仄 marks counted over every occurrence (so the old entering
// tone, which Mandarin scattered over all four tones, stays oblique); a
// character the marks never cover falls back to Mandarin: tones 1-2 level,
// 3-4 and neutral oblique. The index builder applies this once per character.
#pragma once

#include <string_view>

namespace cangtou::poemsvc {

// kEither: the corpus reads the character both ways about as often (看, 过,
// 听), so either place in a tone pattern suits it.
enum class Tone { kUnknown = 0, kLevel = 1, kOblique = 2, kEither = 3 };

// Whether a character of tone `have` may stand where `want` is asked
// (kUnknown and kEither ask nothing; an unknown or either-way character
// fits anywhere).
[[nodiscard]] constexpr bool ToneFits(Tone have, Tone want) {
  return want == Tone::kUnknown || want == Tone::kEither || have == Tone::kUnknown ||
         have == Tone::kEither || have == want;
}

// A character's tone from the corpus's marks: the way it is read in most
// places, kEither when it has at least kMinMarks and the rarer reading a
// third of them, `fallback` (its Mandarin tone) when the marks are silent or tied.
inline constexpr int kMinMarks = 3;
[[nodiscard]] Tone ToneFromMarks(unsigned level, unsigned oblique, Tone fallback);

inline constexpr int kRhymeClassCount = 14;  // classes 1..14, 0 = unknown

// The class (1..14) of a pinyin syllable with tone marks or a tone digit,
// e.g. "zhāng" -> 10, "lǜ" -> 12, "shi4" -> 13; 0 when it is not a syllable.
[[nodiscard]] int RhymeClassOfPinyin(std::string_view pinyin);
// The Mandarin tone of such a syllable: marks or digit 1-2 level, 3-4 and
// none oblique; kUnknown for an empty syllable.
[[nodiscard]] Tone MandarinToneOfPinyin(std::string_view pinyin);
// UTF-8 name of a class, e.g. 10 -> "唐"; "" for 0 or out of range.
[[nodiscard]] std::string_view RhymeClassName(int rhymeClass);

}  // namespace cangtou::poemsvc
