/*
 * Lays out, for each list of format::kLists, every line's posting grouped by character slot, with
 * per-slot start offsets, and sorts whole-length posting vectors.
 */
#include "service/core/postings.h"

#include <algorithm>

#include "service/core/index_format.h"

namespace cangtou::poemsvc {

namespace fmt = format;

PostingLists BuildPostingLists(const std::array<LineSet, 2>& lines, const LinePostings& postings) {
  PostingLists out;
  out.listStart.push_back(0);
  for (int list = 0; list < fmt::kListCount; ++list) {
    const auto key = fmt::kLists[list];
    const std::size_t l = key.lineLength == 5 ? 0 : 1;
    const LineSet& set = lines[l];
    std::vector<std::uint64_t> entries;
    entries.reserve(set.size());
    for (std::uint32_t line = 0; line < set.size(); ++line) {
      const int slot = fmt::SlotOfGbk(set.CodeAt(line, key.position));
      // Slot in the top 32 bits and the posting below, so one sort orders by slot, then by posting
      // value.
      entries.push_back(std::uint64_t(slot) << 32 | postings[l][line]);
    }
    std::sort(entries.begin(), entries.end());
    std::size_t e = 0;
    // kSlotCount + 1 offsets per list, relative to that list's listStart: slot s's postings lie
    // between starts[s] and starts[s+1], empty for a slot no line uses.
    for (int slot = 0; slot <= fmt::kSlotCount; ++slot) {
      while (e < entries.size() && static_cast<int>(entries[e] >> 32) < slot) ++e;
      out.starts.push_back(static_cast<std::uint32_t>(e));
    }
    for (auto v : entries) out.postings.push_back(static_cast<std::uint32_t>(v));
    out.listStart.push_back(static_cast<std::uint32_t>(out.postings.size()));
  }
  return out;
}

std::vector<std::uint32_t> SortedPostings(std::vector<std::uint32_t> postings) {
  std::sort(postings.begin(), postings.end());
  return postings;
}

}  // namespace cangtou::poemsvc
