// A source poem's whole text as the index holds it: what /source shows when
// a reader asks where a line came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cangtou::poemsvc {

class VerseIndex;  // verse_index.h

struct WholePoem {
  std::uint32_t poem = 0;              // its number (PoemLine::poem)
  std::string author, dynasty, title;  // UTF-8
  std::vector<std::u32string> lines;   // in order, no punctuation
};

// The poem numbered `number` (1 for the index's first poem, as PoemLine::poem). A whole shi poem whose lines stand in order
// in the index (a run poem of 5 or 7 characters) gives every line in order;
// any other poem only the distinct lines the index holds of it (a line that
// an earlier poem has too is filed under that one), 5-character ones before
// 7-character ones. nullopt when number is 0 or past the last; lines empty
// when the index holds none of it.
[[nodiscard]] std::optional<WholePoem> WholePoemOf(const VerseIndex& index, std::uint32_t number);

}  // namespace cangtou::poemsvc
