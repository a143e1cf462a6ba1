// How plain a line reads: the mean, over its characters, of how common
// each is in the index's lines (log10 of the lines filing it). Blind
// readers rated fitted lines full of rare characters (allusions, names,
// odd compounds) lower, whatever their topic; this measure knows nothing
// of meaning, so it weighs against the cosine rather than repeating it.
#pragma once

#include <cstdint>
#include <span>

namespace cangtou::poemsvc {

class VerseIndex;

// Leaves out position `skip` (-1: none): the name's character was forced in.
// 0 for a line with no other character.
[[nodiscard]] float Plainness(const VerseIndex& index, std::span<const std::uint16_t> codes,
                              int skip);

}  // namespace cangtou::poemsvc
