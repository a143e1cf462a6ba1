/*
 * Counts how often two characters stand in consecutive lines of the same run poem, over the run
 * poems of one parity, and scores a join of two lines by mean positive PMI against those counts.
 * CountNeighbours leaves keys sorted, with counts in the same order, which JoinScore's binary
 * search needs. CountHeldOut builds one model per parity. HeldOutScore then picks the half that
 * did not count the join's poems.
 */
#include "service/core/tools/neighbour_pmi.h"

#include <algorithm>
#include <cmath>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// Pairs seen fewer times than this never enter keys, so a lookup for them misses and adds nothing
// to the sum.
constexpr std::uint32_t kMinCount = 3;

// The smaller code goes high, so (a, b) and (b, a) give one key. For example, 0xB0A2 with 0xB0A1
// gives 0xB0A1B0A2 either way round.
std::uint32_t Key(std::uint16_t a, std::uint16_t b) {
  return a < b ? std::uint32_t{a} << 16 | b : std::uint32_t{b} << 16 | a;
}

// A line's distinct characters.
std::vector<std::uint16_t> Distinct(std::span<const std::uint16_t> codes) {
  // Sorting and then dropping repeats counts a character that appears twice in a line only once,
  // both in sides and in the pairs.
  std::vector<std::uint16_t> out(codes.begin(), codes.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

NeighbourModel CountNeighbours(const VerseIndex& index, int lineLength, int parity) {
  NeighbourModel m;
  m.sides.assign(0x10000, 0);
  std::vector<std::uint32_t> all;
  // The loop starts at the parity and steps by 2, so only the even-numbered or only the
  // odd-numbered run poems are counted.
  for (std::uint32_t r = static_cast<std::uint32_t>(parity); r < index.RunPoemCount(lineLength);
       r += 2) {
    const auto poem = index.RunPoemAt(lineLength, r);
    std::vector<std::uint16_t> prev;
    for (std::uint32_t k = 0; k < poem.count; ++k) {
      std::uint16_t buf[7];
      auto line =
          Distinct(index.LineCodes(lineLength, index.RunLine(lineLength, poem.first + k), buf));
      // The first line of a poem has no predecessor. Each later line forms one pair with the line
      // before it, adding 1 to pairs and 1 to sides for each distinct character on either side.
      if (k > 0) {
        ++m.pairs;
        for (std::uint16_t g : prev) ++m.sides[g];
        for (std::uint16_t g : line) ++m.sides[g];
        for (std::uint16_t a : prev)
          for (std::uint16_t b : line)
            if (a != b) all.push_back(Key(a, b));
      }
      prev = std::move(line);
    }
  }
  // Sorting puts equal keys together, so each group's length is that pair's count.
  std::sort(all.begin(), all.end());
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j] == all[i]) ++j;
    if (j - i >= kMinCount) {
      m.keys.push_back(all[i]);
      m.counts.push_back(static_cast<std::uint32_t>(j - i));
    }
    i = j;
  }
  return m;
}

double JoinScore(const NeighbourModel& m, std::span<const std::uint16_t> a,
                 std::span<const std::uint16_t> b, int skip) {
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // With skip at -1 no index matches, so no place is left out.
    if (static_cast<int>(i) == skip) continue;
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (static_cast<int>(j) == skip || a[i] == b[j]) continue;
      ++n;
      const auto it = std::lower_bound(m.keys.begin(), m.keys.end(), Key(a[i], b[j]));
      if (it == m.keys.end() || *it != Key(a[i], b[j])) continue;
      // An unordered pair's chance count: each order, side by side.
      const double c = m.counts[static_cast<std::size_t>(it - m.keys.begin())];
      // This is chance co-occurrence. For example, with sides 10 and 20 and pairs 100, the
      // expected count is 10*20/200 = 1. A count of 4 then adds log 4 ≈ 1.39, and a ratio below 1
      // is clipped to 0.
      const double expected =
          static_cast<double>(m.sides[a[i]]) * m.sides[b[j]] / (2.0 * static_cast<double>(m.pairs));
      sum += std::max(0.0, std::log(c / expected));
    }
  }
  // n counts every pair considered, including those absent from the model, so unseen pairs pull
  // the mean down.
  return n ? sum / n : 0;
}

HeldOutModel CountHeldOut(const VerseIndex& index, int lineLength) {
  return {{CountNeighbours(index, lineLength, 0), CountNeighbours(index, lineLength, 1)}};
}

double HeldOutScore(const HeldOutModel& m, std::span<const std::uint16_t> a,
                    std::span<const std::uint16_t> b, int skip,
                    std::span<const std::uint32_t> heldBy) {
  bool seen[2] = {false, false};
  // This records which parities the join's poems fall in.
  for (std::uint32_t r : heldBy) seen[r % 2] = true;
  // When the poems are of one parity only, the other half scores the join: seen even uses half[1].
  // When both parities are present, or heldBy is empty, the two halves are averaged.
  if (seen[0] != seen[1]) return JoinScore(m.half[seen[0] ? 1 : 0], a, b, skip);
  return (JoinScore(m.half[0], a, b, skip) + JoinScore(m.half[1], a, b, skip)) / 2;
}

}  // namespace cangtou::poemsvc
