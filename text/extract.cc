#include "text/extract.h"

#include <algorithm>
#include <cstdint>

#include "text/events.h"
#include "text/primitives.h"
#include "text/scan.h"

namespace cangtou {

namespace {

// Walks the pieces in order, handing each kept one to keep, which returns
// false to stop; returns when a marker runs out or the budget is spent.
template <class Keep>
void ForEachPiece(const Text& text, const Text& startMarker, const Text& endMarker,
                  const ExtractOptions& options, Keep keep) {
  // An empty marker would match everywhere and never move the search on.
  if (startMarker.empty() || endMarker.empty()) return;
  // Each piece costs a scan and a copy as long as its inner text, so the
  // budget bounds time as well as memory.
  std::int64_t budget = std::max<std::int64_t>(kExtractBudgetBytes, TextLength(text));
  int position = options.startPosition;
  while (true) {
    const int open = FindText(text, startMarker, position, options.ignoreCase);
    if (open < 0) return;
    position = open + TextLength(startMarker);
    const int close = FindText(text, endMarker, position, options.ignoreCase);
    if (close < 0) return;
    budget -= close - position;
    if (budget < 0) return;
    Text piece = options.prefix + TextMid(text, position, close - position) + options.suffix;
    if (options.withStartMarker) piece = startMarker + piece;
    if (options.withEndMarker) piece += endMarker;
    const bool kept = options.maxLength == 0 || TextLength(piece) < options.maxLength;
    if (kept && !keep(std::move(piece))) return;
    PumpMessages();
  }
}

}  // namespace

int ExtractBetweenAll(const Text& text, const Text& startMarker, const Text& endMarker,
                      TextArray& result, const ExtractOptions& options) {
  Clear(result);
  ForEachPiece(text, startMarker, endMarker, options, [&](Text piece) {
    result.items().push_back(std::move(piece));
    return true;
  });
  return Count(result);
}

std::optional<Text> ExtractFirstBetween(const Text& text, const Text& startMarker,
                                        const Text& endMarker, const ExtractOptions& options) {
  std::optional<Text> first;
  ForEachPiece(text, startMarker, endMarker, options, [&](Text piece) {
    first = std::move(piece);
    return false;
  });
  return first;
}

Text ReplacePairsInOrder(const Text& text, const ReplaceManyOptions& options,
                         std::span<const ReplacePair> pairs) {
  const ReplaceOptions each{.start = options.startPosition == 0 ? 1 : options.startPosition,
                            .count = options.count,
                            .matchCase = options.caseSensitive};
  // Two buffers take turns as input and output, so a page is not copied into
  // fresh memory for every pair, and a pair that changes nothing copies nothing.
  std::string buffers[2];
  int current = -1;  // which buffer holds the working text; -1: still the input
  for (const ReplacePair& pair : pairs.first(std::min(pairs.size(), kMaxReplacePairs))) {
    if (pair.find.empty()) continue;
    const std::string_view working = current < 0 ? text.view() : std::string_view(buffers[current]);
    const int next = current == 0 ? 1 : 0;
    if (scan::ReplaceInto(working, pair.find.view(), pair.replacement.view(), each,
                          buffers[next])) {
      current = next;
    }
  }
  return current < 0 ? text : Text(std::move(buffers[current]));
}

}  // namespace cangtou
