#include "text/extract.h"

#include <algorithm>

#include "text/events.h"
#include "text/primitives.h"
#include "text/scan.h"

namespace cangtou {

int ExtractBetweenAll(const Text& text, const Text& startMarker, const Text& endMarker,
                      TextArray& result, const ExtractOptions& options) {
  Clear(result);
  // An empty marker would match everywhere and never move the search on.
  if (startMarker.empty() || endMarker.empty()) return 0;
  int position = options.startPosition;
  while (true) {
    const int open = FindText(text, startMarker, position, options.ignoreCase);
    if (open < 0) break;
    position = open + TextLength(startMarker);
    const int close = FindText(text, endMarker, position, options.ignoreCase);
    if (close < 0) break;
    Text piece = options.prefix + TextMid(text, position, close - position) + options.suffix;
    if (options.withStartMarker) piece = startMarker + piece;
    if (options.withEndMarker) piece += endMarker;
    if (options.maxLength == 0 || TextLength(piece) < options.maxLength) Append(result, piece);
    PumpMessages();
  }
  return Count(result);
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
