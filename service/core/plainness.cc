/*
 * Scores a line by averaging, over its characters except the forced one, log10 of one plus the
 * lines filing that character across every list of format::kLists.
 */
#include "service/core/plainness.h"

#include <cmath>

#include "service/core/index_format.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {

float Plainness(const VerseIndex& index, std::span<const std::uint16_t> codes, int skip) {
  float sum = 0;
  int counted = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (static_cast<int>(k) == skip) continue;
    std::size_t lines = 0;
    for (const format::ListKey& list : format::kLists)
      lines += index.Postings(list.lineLength, list.position, codes[k]).size();
    // A character filed by 99 lines adds 2 and one filed by none adds 0, so common characters
    // raise the mean.
    sum += std::log10(1.f + static_cast<float>(lines));
    ++counted;
  }
  return counted ? sum / static_cast<float>(counted) : 0.f;
}

}  // namespace cangtou::poemsvc
