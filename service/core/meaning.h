// What lines mean, by the character vectors the index carries: a line's
// vector is the normalised sum of its characters' vectors (the name's
// character left out, as it was forced in) minus the corpus's mean line, so
// lines about the same things point the same way.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/core/index_format.h"

namespace cangtou::poemsvc {

class VerseIndex;

using Meaning = std::array<float, format::kDimensions>;

// The vector of a line of GBK codes, leaving out position `skip` (-1: none).
// All zeros when none of its characters has a vector.
[[nodiscard]] Meaning LineMeaning(const VerseIndex& index, std::span<const std::uint16_t> codes,
                                  int skip);
// A theme ("秋月", "送别") read as a line of its own; all zeros for none.
[[nodiscard]] Meaning ThemeMeaning(const VerseIndex& index, std::u32string_view theme);

// The GB2312 characters whose vectors lie nearest `m`, nearest first, at
// most `count` (for a theme: 边塞 gives 烽 碛 戍 塞 羌 笳 …).
[[nodiscard]] std::vector<std::uint16_t> NearestCharacters(const VerseIndex& index,
                                                           const Meaning& m, std::size_t count);

// A theme's words, as a reader hears a theme: its own characters (their
// primary forms) and the `nearest` characters whose vectors lie nearest its
// meaning; empty when the theme has no meaning.
[[nodiscard]] std::vector<std::uint16_t> ThemeWords(const VerseIndex& index,
                                                    std::u32string_view theme, std::size_t nearest);

[[nodiscard]] float Dot(const Meaning& a, std::span<const float> b);
// Cosine of the angle between two vectors; 0 when either is all zeros.
[[nodiscard]] float Cosine(const Meaning& a, const Meaning& b);

// How well a poem's lines belong together: the mean cosine over all pairs
// of its first four lines, each line without the characters of `name`.
[[nodiscard]] double PoemCoherence(const VerseIndex& index,
                                   const std::vector<std::u32string>& lines,
                                   std::u32string_view name);

}  // namespace cangtou::poemsvc
