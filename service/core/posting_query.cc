/*
 * Builds the relaxation ladder and turns a character's sorted posting list into the class ranges a
 * rung admits, each found by binary search on class bits shifted up by format::kClassShift.
 */
#include "service/core/posting_query.h"

namespace cangtou::poemsvc {

int Ladder(const Want& w, std::array<Rung, 10>& out) {
  int n = 0;
  auto add = [&](Rung r) {
    // Repeated rungs are dropped, so with w.rhyme 0 both passes give the same rungs; at most nine
    // fit in the array.
    if (std::find(out.begin(), out.begin() + n, r) == out.begin() + n) out[n++] = r;
  };
  const int end = Flag(w.end), second = Flag(w.second);
  for (int rhyme : {w.rhyme, 0}) {
    add({0, end, second, rhyme});
    add({1, end, second, rhyme});
    if (second >= 0) {
      add({0, end, 1 - second, rhyme});
      add({1, end, 1 - second, rhyme});
    }
  }
  add({-1, -1, -1, 0});
  return n;
}

std::span<const std::uint32_t> Range(std::span<const std::uint32_t> list, std::uint32_t lo,
                                     std::uint32_t hi) {
  auto from = std::lower_bound(list.begin(), list.end(), lo << format::kClassShift);
  // When hi + 1 reaches kClassLimit no higher class exists, so the range runs to the list's end
  // instead of shifting past the top class.
  auto to = hi + 1 >= format::kClassLimit
                ? list.end()
                : std::lower_bound(from, list.end(), (hi + 1) << format::kClassShift);
  return {from, to};
}

std::span<const std::uint32_t> Run(std::span<const std::uint32_t> list, bool regulated,
                                   bool obliqueEnd, int secondOblique) {
  format::LineClass lo{.regulated = regulated,
                       .obliqueEnd = obliqueEnd,
                       .secondOblique = secondOblique == 1,
                       .topic = 0,
                       .rhyme = 0};
  format::LineClass hi = lo;
  // With secondOblique -1, lo holds false and hi true, spanning both 2nd tones; 0 or 1 fixes it.
  hi.secondOblique = secondOblique != 0;
  hi.topic = format::kTopicCount - 1;
  hi.rhyme = (1 << format::kRhymeBits) - 1;
  return Range(list, format::ClassBits(lo), format::ClassBits(hi));
}

bool RunsOf(std::span<const std::uint32_t> list, const Rung& r, Runs& out) {
  bool any = false;
  for (std::size_t k = 0; k < out.size(); ++k) {
    // Bits of k as in Runs: 4 irregular, 2 oblique end, 1 oblique 2nd.
    const int irr = (k & 4) ? 1 : 0, obl = (k & 2) ? 1 : 0, sec = (k & 1) ? 1 : 0;
    const bool allowed = (r.irregular < 0 || r.irregular == irr) &&
                         (r.oblique < 0 || r.oblique == obl) &&
                         (r.secondOblique < 0 || r.secondOblique == sec);
    out[k] = allowed ? Run(list, irr == 0, obl == 1, sec) : std::span<const std::uint32_t>{};
    any |= !out[k].empty();
  }
  return any;
}

}  // namespace cangtou::poemsvc
