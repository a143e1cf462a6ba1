// The posting lists: per list of format::kLists, every character's lines
// sorted by class and line, and where each character's run starts; and the
// filler lists, every line by class.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "service/core/line_classes.h"
#include "service/core/verse_lines.h"

namespace cangtou::poemsvc {

struct PostingLists {
  std::vector<std::uint32_t> starts;     // per list kSlotCount + 1 offsets
  std::vector<std::uint32_t> postings;   // the lists back to back
  std::vector<std::uint32_t> listStart;  // kListCount + 1: where each list begins
};

[[nodiscard]] PostingLists BuildPostingLists(const std::array<LineSet, 2>& lines,
                                             const LinePostings& postings);

// Every line's posting of one length, sorted.
[[nodiscard]] std::vector<std::uint32_t> SortedPostings(std::vector<std::uint32_t> postings);

}  // namespace cangtou::poemsvc
