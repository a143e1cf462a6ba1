// The poem's rhyme plan: what the rhyme scheme asks of each line, and the
// rhyme class and tone start (平起 or 仄起) the name's characters can best
// keep, chosen from the index's posting lists before any line is.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "service/core/compose.h"
#include "service/core/posting_query.h"
#include "service/core/rhyme.h"
#include "service/core/splitmix.h"

namespace cangtou::poemsvc {

class VerseIndex;
struct CharForms;  // verse_index.h

// Whether line `slot` of the poem rhymes under the scheme (line 1 of a
// quatrain may instead end oblique).
[[nodiscard]] bool RhymesAt(RhymeScheme scheme, int slot);

// The 2nd character's tone of line `slot` from a start (平起 when level):
// opposite in lines 1-2, the same in 2-3, opposite in 3-4 ...
[[nodiscard]] Tone SecondOf(int slot, bool startOblique);

// What the scheme asks of each of `lines` lines: the rhyming ones end level
// on `rhyme` (0: any class), a quatrain's other lines end oblique; the 2nd
// character is left free. kNone asks nothing.
[[nodiscard]] std::vector<Want> SchemeWants(RhymeScheme scheme, std::size_t lines, int rhyme);

// The poem's shape and the name's characters, as the plan is asked.
struct RhymeAsk {
  int length = 7;    // 5 or 7
  int position = 0;  // the name's place in a line; length - 1 is the tail
  RhymeScheme scheme = RhymeScheme::kQuatrain;
  std::size_t lines = 4;             // the poem's, at least the name's characters
  std::span<const CharForms> names;  // per name character its forms (primary 0: none in GBK)
};

// The tone start: which tone the 2nd character of line 1 takes.
enum class Start { kOpen, kLevel, kOblique };

struct RhymePlan {
  int rhyme = 0;  // the class, 0 when none could be chosen
  // kOpen where the class did not settle it (at the tail, where the name's
  // characters end their lines, or without a class): ChooseStart decides.
  Start start = Start::kOpen;
  // The other start serves the name as well: its scarcest character may take
  // a line of either, and the pattern follows the one it took.
  bool eitherStart = false;
};

// The class most rhyming lines can take. At the head or middle, together
// with the start: the class with real level-ending lines for the most
// rhyming name characters, then the start and class with regulated lines
// in the pattern for the most characters, drawn from `rng` among the best,
// weighted by how many lines the scarcest of them has; when the best hold
// only a few lines, one time in two among those one pattern line short. At
// the tail the name's own commonest class (start kOpen). When no class has
// a rhyming line for any character, the classes weigh by all the index's
// level-ending lines; rhyme 0 only when the index has none.
[[nodiscard]] RhymePlan ChooseRhyme(const VerseIndex& index, const RhymeAsk& ask, SplitMix64& rng);

// Whether the poem starts oblique (仄起): the start for which more of the
// name's characters have a regulated line in the pattern, one that also
// keeps `rhyme` counting more; a tie drawn from `rng`.
[[nodiscard]] bool ChooseStart(const VerseIndex& index, const RhymeAsk& ask, int rhyme,
                               SplitMix64& rng);

}  // namespace cangtou::poemsvc
