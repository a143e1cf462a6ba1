// Queries over the index's posting lists, stateless: what a line should be
// (Want), the steps by which the composer relaxes it (Rung, Ladder), and the
// contiguous ranges of a character's postings each step allows. A posting
// list is sorted by class (format::ClassBits), so every query is a binary
// search or two.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "service/core/index_format.h"
#include "service/core/rhyme.h"

namespace cangtou::poemsvc {

// What a line should be: its end's rhyme class (0 any) and tone, and the
// tone of its 2nd character (kUnknown: any).
struct Want {
  int rhyme = 0;
  Tone end = Tone::kUnknown;
  Tone second = Tone::kUnknown;
};

// One step of the relaxation ladder: each field -1 for any, else the value.
struct Rung {
  int irregular = -1, oblique = -1, secondOblique = -1;
  int rhyme = 0;  // 0: any
  bool operator==(const Rung&) const = default;
};

inline int Flag(Tone t) { return t == Tone::kUnknown ? -1 : t == Tone::kOblique ? 1 : 0; }

// Rhyme first, then the end's tone, then the tone pattern; regulated lines
// before the rest on each step.
int Ladder(const Want& w, std::array<Rung, 10>& out);

// The postings of one class range: [lo, hi] of class bits.
std::span<const std::uint32_t> Range(std::span<const std::uint32_t> list, std::uint32_t lo,
                                     std::uint32_t hi);

// The runs of `list` a rung allows, one per regulated / end tone / 2nd
// tone it admits (over every topic and rhyme), indexed irregular * 4 +
// oblique end * 2 + oblique 2nd; the others empty.
using Runs = std::array<std::span<const std::uint32_t>, 8>;

// Calls f with every contiguous range of the runs that a rung and a topic
// allow: one or two binary searches inside each non-empty run.
template <typename F>
void ForEachRange(const Runs& runs, const Rung& r, int topic, F f) {
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].empty()) continue;
    format::LineClass c{.regulated = (k & 4) == 0,
                        .obliqueEnd = (k & 2) != 0,
                        .secondOblique = (k & 1) != 0,
                        .topic = topic,
                        .rhyme = r.rhyme};
    const std::uint32_t lo = format::ClassBits(c);
    if (!r.rhyme) c.rhyme = (1 << format::kRhymeBits) - 1;
    auto range = Range(runs[k], lo, format::ClassBits(c));
    if (!range.empty()) f(range);
  }
}

// The run of lines, regulated or not, with this end tone and (secondOblique
// >= 0) this 2nd-character tone, over every topic and rhyme: one range.
std::span<const std::uint32_t> Run(std::span<const std::uint32_t> list, bool regulated,
                                   bool obliqueEnd, int secondOblique);

// The runs a rung allows (see Runs); whether any holds a line.
bool RunsOf(std::span<const std::uint32_t> list, const Rung& r, Runs& out);

// Calls f(rhyme, weight) for at most kSamples postings spread over a range,
// each standing for `weight` of them: enough to weigh rhyme classes.
constexpr std::size_t kSamples = 64;
template <typename F>
void SampleRhymes(std::span<const std::uint32_t> range, F f) {
  const std::size_t step = std::max<std::size_t>(1, range.size() / kSamples);
  for (std::size_t k = 0; k < range.size(); k += step) f(format::ClassOf(range[k]).rhyme, step);
}

}  // namespace cangtou::poemsvc
