// A held-out measure of lines that answer each other, apart from anything
// the composer uses: how much more often two characters stand in
// neighbouring lines of one real poem than chance would put them there,
// counted on one half of the index's run poems (by the parity of their
// number). Poems of the other half, and the composer's, are then scored by
// a model that never saw them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cangtou::poemsvc {

class VerseIndex;

struct NeighbourModel {
  std::uint64_t pairs = 0;                  // neighbouring line pairs counted
  std::vector<std::uint32_t> sides;         // per GBK code: lines of those pairs holding it
  std::vector<std::uint32_t> keys, counts;  // unordered character pairs (low << 16 | high), sorted
};

// Every two consecutive lines of the run poems of lineLength whose number
// has this parity (0: even), counted once per pair of distinct characters,
// one from each line.
[[nodiscard]] NeighbourModel CountNeighbours(const VerseIndex& index, int lineLength, int parity);

// A join's score: the mean positive PMI over the pairs (a from one line, b
// from the other, a != b) leaving out both lines' character at `skip` (the
// name's place; -1 none). A pair seen fewer than 3 times counts 0, so one
// rare coincidence does not count as an answer; 0 when no pair is left.
[[nodiscard]] double JoinScore(const NeighbourModel& model, std::span<const std::uint16_t> a,
                               std::span<const std::uint16_t> b, int skip);

// The model counted twice, on the even- and on the odd-numbered run poems.
// A join of one real poem is scored by the half that does not hold it, so
// no join is scored by a model that saw it; any other join by both, averaged.
struct HeldOutModel {
  NeighbourModel half[2];  // by the parity of the run poem number
};

[[nodiscard]] HeldOutModel CountHeldOut(const VerseIndex& index, int lineLength);

// heldBy: the run poems in which the two lines stand in order (RunFinder).
[[nodiscard]] double HeldOutScore(const HeldOutModel& model, std::span<const std::uint16_t> a,
                                  std::span<const std::uint16_t> b, int skip,
                                  std::span<const std::uint32_t> heldBy);

}  // namespace cangtou::poemsvc
