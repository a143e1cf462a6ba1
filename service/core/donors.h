// Whose lines may be adapted to a character the corpus has few lines for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "service/core/gbk_table.h"
#include "service/core/unihan.h"
#include "service/core/verse_lines.h"

namespace cangtou::poemsvc {

// Per slot, up to format::kDonorCount GBK codes (0 = none): the character's
// same-meaning variants; then up to three kindred characters, of its
// radical and sharing a word of its gloss (玉 for 璐: the line keeps its
// sense); then the characters read with the same Mandarin syllable and tone
// (so the line's sound and rhyme survive the change), the ones with the
// most lines first. Only characters with lines of their own lend them.
[[nodiscard]] std::vector<std::uint16_t> Donors(const GbkTable& gbk, const Unihan& unihan,
                                                const std::array<LineSet, 2>& lines);

}  // namespace cangtou::poemsvc
