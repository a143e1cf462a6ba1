// Each character's tone and rhyme class, and each line's posting class:
// regulated or not, its end's and 2nd character's tones, its topic, its
// end's rhyme class (see index_format.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "service/core/gbk_table.h"
#include "service/core/index_builder.h"
#include "service/core/index_format.h"
#include "service/core/line_meaning.h"
#include "service/core/unihan.h"
#include "service/core/verse_lines.h"

namespace cangtou::poemsvc {

// Per slot: the rhyme class of the character's Mandarin reading, and its
// tone from the corpus's marks, Mandarin where they are silent (rhyme.h).
[[nodiscard]] std::vector<format::CharInfo> CharInfos(
    const GbkTable& gbk, const Unihan& unihan,
    const std::vector<std::array<std::uint32_t, 2>>& toneCounts);

// Regulated verse wants the 2nd and 4th (and 4th and 6th) characters to
// differ in tone, no three level tones at the end, and no lone level tone
// in a line ending level (孤平). An unknown or either-way tone fits both.
// n is the line's length, 5 or 7.
[[nodiscard]] bool RegulatedPattern(const Marks& m, int n);

// Per line length (5, then 7), each line's posting: its class and number.
// Counts the regulated lines into stats.
using LinePostings = std::array<std::vector<std::uint32_t>, 2>;
[[nodiscard]] LinePostings ClassifyLines(const std::array<LineSet, 2>& lines,
                                         const std::vector<format::CharInfo>& info,
                                         const Meaning& meaning, IndexStats& stats);

}  // namespace cangtou::poemsvc
