// Finding a fixture poem's number (as PoemLine::poem: 1 for the index's
// first) by its credit, through the index's own attributions, so tests need
// not know how the index numbers poems.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc::testing {

inline std::optional<std::uint32_t> PoemCredited(const VerseIndex& index, std::string_view author,
                                                 std::string_view title) {
  for (std::uint32_t poem = 0; poem < index.poemCount(); ++poem) {
    const VerseIndex::Attribution a = index.PoemAttribution(poem);
    if (a.author == author && a.title == title) return poem + 1;
  }
  return std::nullopt;
}

}  // namespace cangtou::poemsvc::testing
