// The readings our poem pages give for characters whose Mandarin reading a
// verse decides by the tone it asks of them: 看 is kān where a level tone
// stands and kàn where an oblique one does; 行 rhymes as xíng or háng. The
// program draws them above the characters, and uses its own table of the most
// common reading for every other character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "service/core/compose.h"
#include "service/core/rhyme.h"

namespace cangtou::poemsvc {

// The tone the last character of line (0-based, of count) must have:
// quatrain: line 1 and every even line level, the other odd lines oblique;
// even: the even lines level; otherwise, and elsewhere in a line, kUnknown.
Tone LineEndTone(RhymeScheme rhyme, std::size_t line);

// The reading of c where the verse asks tone of it and the poem rhymes in
// rhymeClass (1..14, 0 for none); "" when c is not one of the characters
// whose verse reading we decide. With an unknown tone only the characters
// whose classical reading differs from today's most common one get theirs
// (长 cháng, 还 huán, 谁 shuí).
std::string_view VerseReading(char32_t c, Tone tone, int rhymeClass);

// The list that follows the poem element on our pages: <ol class="pinyin"
// hidden>, one <li> per line, one syllable per character the line shows
// (shown(c) false: left out, as the page leaves it out), "-" where we leave
// the reading to the program.
std::string ReadingsList(const Poem& poem, RhymeScheme rhyme, bool (*shown)(char32_t));

}  // namespace cangtou::poemsvc
