// Cutting pieces out between markers, and applying up to five find/replace
// pairs in turn. Both are used to cut the poem out of the service's page.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "text/types.h"

namespace cangtou {

struct ExtractOptions {
  bool ignoreCase = false;  // markers match ASCII letters in either case
  int maxLength = 0;        // 0: no limit; else keep pieces shorter than this (decorations counted)
  Text prefix;              // put before each inner text
  Text suffix;              // put after each inner text
  bool withStartMarker = false;  // the start marker goes in front, before the prefix
  bool withEndMarker = false;    // the end marker goes behind, after the suffix
  int startPosition = 0;         // 0, 1 and negatives all mean the first byte
};

// Overlapping pieces can add up to the square of the text: n start markers
// before one end marker give n pieces that each run to that end. Once the
// inner texts looked at (kept or dropped) would pass the larger of this and
// the text's own length, the extraction stops with the pieces found so far.
// Pieces that do not overlap never come near it.
inline constexpr int kExtractBudgetBytes = 64 << 20;

// Empties result, then appends every piece between startMarker and the next
// endMarker; returns Count(result). The search for the next start marker
// begins right behind the last one, so "[a[b]" with [ and ] gives "a[b", "b".
// Pending window events are processed after each piece (PumpMessages).
// Empty markers find nothing. Stops early at kExtractBudgetBytes (above).
int ExtractBetweenAll(const Text& text, const Text& startMarker, const Text& endMarker,
                      TextArray& result, const ExtractOptions& options = {});

// The first piece ExtractBetweenAll would append, found without building the
// others: the time it takes grows with the text, never with the square of
// it. nullopt when ExtractBetweenAll would give no piece.
// Example: ExtractFirstBetween("[a[b]", "[", "]") is "a[b".
std::optional<Text> ExtractFirstBetween(const Text& text, const Text& startMarker,
                                        const Text& endMarker, const ExtractOptions& options = {});

struct ReplacePair {
  Text find;         // empty: the pair changes nothing
  Text replacement;  // empty: matches are deleted
};

struct ReplaceManyOptions {
  std::optional<int> count;    // absent: every occurrence; else as ReplaceText's count, per pair
  int startPosition = 0;       // 0, 1 and negatives all mean the first byte
  bool caseSensitive = false;  // false: ASCII letters of a find text match either case
};

inline constexpr std::size_t kMaxReplacePairs = 5;

// The pairs applied in order; ReplaceMany below is the way in.
[[nodiscard]] Text ReplacePairsInOrder(const Text& text, const ReplaceManyOptions& options,
                                       std::span<const ReplacePair> pairs);

// Applies one to five pairs in order, each to the output of the one before,
// with ReplaceText. More than five does not compile.
// Example: ReplaceMany(piece, {}, {{">", ""}, {"<br/", ""}}).
template <std::size_t N>
requires(N >= 1 && N <= kMaxReplacePairs) [[nodiscard]] Text
    ReplaceMany(const Text& text, const ReplaceManyOptions& options,
                const ReplacePair (&pairs)[N]) {
  return ReplacePairsInOrder(text, options, pairs);
}

}  // namespace cangtou
