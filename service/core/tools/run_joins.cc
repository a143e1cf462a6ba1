/*
 * Finds the run poems in which given lines stand one after another, using only the index's text,
 * run-posting and run-poem tables. The constructor inverts the index's GBK-to-Unicode table once.
 * CodesOf widens each character to every code it may be filed under. PoemsHolding walks the run
 * postings of the first line's first character and checks each candidate place, and the places
 * after it, against those code sets.
 */
#include "service/core/tools/run_joins.h"

#include <algorithm>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {

// Keeps the lowest GBK code for each BMP code point: the loop runs upward and never overwrites a
// slot already set. Code points at or above 0x10000 get no entry, so lookups for them fall back to
// FormsOf.
RunFinder::RunFinder(const VerseIndex& index) : index_(&index), gbkOf_(0x10000, 0) {
  for (std::uint32_t g = 0x8140; g <= 0xFEFE; ++g) {
    const char32_t u = index.ToUnicode(static_cast<std::uint16_t>(g));
    if (u != 0 && u < 0x10000 && gbkOf_[u] == 0) gbkOf_[u] = static_cast<std::uint16_t>(g);
  }
}

std::vector<std::uint16_t> RunFinder::CodesOf(char32_t c) const {
  std::vector<std::uint16_t> codes;
  if (c < 0x10000 && gbkOf_[c]) codes.push_back(gbkOf_[c]);
  const CharForms forms = index_->FormsOf(c);
  codes.push_back(forms.primary);
  for (std::uint16_t v : forms.variants) codes.push_back(v);
  // Zero stands for an absent code. Dropping it, then sorting and removing duplicates, leaves the
  // sorted set that isLineAt binary-searches.
  std::erase(codes, 0);
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::vector<std::uint16_t> RunFinder::FiledCodes(std::u32string_view line) const {
  std::vector<std::uint16_t> codes;
  // Unlike CodesOf, this gives one code per character: its own GBK code when it has one, else
  // FormsOf's primary.
  for (char32_t c : line)
    codes.push_back(c < 0x10000 && gbkOf_[c] ? gbkOf_[c] : index_->FormsOf(c).primary);
  return codes;
}

std::vector<std::uint32_t> RunFinder::PoemsHolding(int lineLength,
                                                   std::span<const std::u32string> lines) const {
  std::vector<std::uint32_t> poems;
  // Fewer than two lines gives no poems. So does any line of another length, or any character with
  // no code at all.
  if (lines.size() < 2) return poems;
  // Per line, per character, the codes it may be filed as.
  std::vector<std::vector<std::vector<std::uint16_t>>> codes;
  for (const auto& line : lines) {
    if (line.size() != static_cast<std::size_t>(lineLength)) return poems;
    auto& per = codes.emplace_back();
    for (char32_t c : line) {
      per.push_back(CodesOf(c));
      if (per.back().empty()) return poems;
    }
  }
  // A place matches when the indexed line there holds, at each position, a code from that
  // position's set. For an unusable place RunLine gives UINT32_MAX, LineCodes then returns an
  // empty span, and the size check fails.
  auto isLineAt = [&](std::uint32_t place, const std::vector<std::vector<std::uint16_t>>& want) {
    std::uint16_t buf[7];
    const auto at = index_->LineCodes(lineLength, index_->RunLine(lineLength, place), buf);
    if (at.size() != want.size()) return false;
    for (std::size_t k = 0; k < at.size(); ++k)
      if (!std::binary_search(want[k].begin(), want[k].end(), at[k])) return false;
    return true;
  };
  // One line may stand in many poems: try every place of the first.
  for (std::uint16_t head : codes[0][0]) {
    for (std::uint32_t place : index_->RunPostings(lineLength, 0, head)) {
      if (!isLineAt(place, codes[0])) continue;
      const std::uint32_t poem = index_->RunPoemOfPlace(lineLength, place);
      bool all = true;
      // Line k must sit at place + k in the same run poem, so a sequence running from the end of
      // one poem into the next is rejected.
      for (std::uint32_t k = 1; k < codes.size() && all; ++k)
        all =
            index_->RunPoemOfPlace(lineLength, place + k) == poem && isLineAt(place + k, codes[k]);
      if (all) poems.push_back(poem);
    }
  }
  // The same poem can be reached through several head codes or places, so duplicates are removed.
  std::sort(poems.begin(), poems.end());
  poems.erase(std::unique(poems.begin(), poems.end()), poems.end());
  return poems;
}

}  // namespace cangtou::poemsvc
