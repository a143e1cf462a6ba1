// Runs: consecutive lines of one real poem set into the acrostic where the
// name allows, so that lines answer each other as their poet wrote them.
// A two-character name takes lines 2-4 of a quatrain (or a quatrain-shaped
// stretch of a longer poem) whose line 2 holds its second character; a
// three-character name a real closing couplet, and a real couplet for lines
// 1-2 where one exists; longer names a real couplet wherever two
// neighbouring characters have one. The run poems and their run lists are
// the index's (VerseIndex::RunPostings).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "service/core/compose.h"
#include "service/core/meaning.h"
#include "service/core/rhyme.h"
#include "service/core/rhyme_plan.h"
#include "service/core/splitmix.h"

namespace cangtou::poemsvc {

class VerseIndex;

// Lines slot..slot+count-1 of the poem are the run poem's lines at places
// place..place+count-1 (its lines pos..pos+count-1).
struct RunBlock {
  int slot = 0, count = 0;
  std::uint32_t runPoem = 0, place = 0;
  int pos = 0;
  int rhyme = 0;   // the rhyme class its rhyming lines share, 0 when it has none
  int start = -1;  // the tone start its lines keep: 0 平起, 1 仄起, -1 either
  float score = 0;
  std::vector<std::uint16_t> rhymeEnds;  // the last characters of its rhyming lines
};

struct RunPlan {
  std::vector<RunBlock> blocks;  // by slot, never overlapping
  int rhyme = 0;                 // 0 when no block has a rhyming line
  int start = -1;
  float score = 0;
};

// What the search is asked: the poem's shape and the name's forms.
struct RunAsk {
  int length = 7;    // 5 or 7
  int position = 0;  // the name's place in a line: 0, the middle or the end
  int slots = 4;     // the poem's lines
  RhymeScheme rhyme = RhymeScheme::kQuatrain;
  std::vector<std::vector<std::uint16_t>> forms;  // per name character, its GBK forms
  Meaning theme{};                                // all zeros without a theme
  std::u32string themeText;
  std::vector<std::uint16_t> themeWords;  // ThemeWords (meaning.h) of the theme
};

// Whether a line's 2nd, 4th (and 6th) characters alternate in tone where
// their tones are known, as a regulated line's do.
[[nodiscard]] bool Alternates(const VerseIndex& index, std::span<const std::uint16_t> codes);

// The best plans of runs the name allows, best first (at most `most`, each
// from another first choice), drawn at random among good ones so that asked
// again a name gets other runs; empty when no run fits.
[[nodiscard]] std::vector<RunPlan> FindRunPlans(const VerseIndex& index, const RunAsk& ask,
                                                SplitMix64& rng, std::size_t most);

}  // namespace cangtou::poemsvc
