#include "service/core/rhyme_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {

bool RhymesAt(RhymeScheme scheme, int slot) {
  if (scheme == RhymeScheme::kNone) return false;
  return slot % 2 == 1 || (slot == 0 && scheme == RhymeScheme::kQuatrain);
}

Tone SecondOf(int slot, bool startOblique) {
  const bool flip = ((slot + 1) / 2) % 2 == 1;
  return (startOblique != flip) ? Tone::kOblique : Tone::kLevel;
}

std::vector<Want> SchemeWants(RhymeScheme scheme, std::size_t lines, int rhyme) {
  std::vector<Want> wants(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const bool rhymes = RhymesAt(scheme, static_cast<int>(i));
    if (rhymes) {
      wants[i].end = Tone::kLevel;
      wants[i].rhyme = rhyme;
    } else if (scheme == RhymeScheme::kQuatrain) {
      wants[i].end = Tone::kOblique;
    }
  }
  return wants;
}

namespace {

using PerClass = std::array<std::uint64_t, kRhymeClassCount + 1>;

// A rhyme weighs more than the whole tone pattern of a long name.
constexpr std::uint64_t kRhymeFirst = 16;

bool AtTail(const RhymeAsk& ask) { return ask.position == ask.length - 1; }

int SecondFlag(std::size_t slot, int start) {
  return Flag(SecondOf(static_cast<int>(slot), start == 1));
}

// Per start and class, how well the name's characters take it; per class
// the lines the scarcest rhyming character has there (plus one).
struct Scores {
  std::array<PerClass, 2> score{};
  PerClass weight{};
};

// At the tail a rhyming character ends its own line: its class counts, more
// when it is level.
void ScoreAtTail(const VerseIndex& index, const CharForms& forms, Scores& s) {
  for (std::uint16_t g : Forms(forms)) {
    if (int r = index.RhymeOf(g)) {
      for (PerClass& sc : s.score)
        sc[static_cast<std::size_t>(r)] += index.ToneOf(g) == Tone::kOblique ? 1 : 2;
      return;
    }
  }
}

// A line that does not rhyme asks only for the pattern: each start it has
// a regulated line for counts for every class.
void ScoreUnrhymed(const VerseIndex& index, const RhymeAsk& ask, std::size_t slot, Tone end,
                   Scores& s) {
  for (int start = 0; start < 2; ++start) {
    const int second = SecondFlag(slot, start);
    bool fits = false;
    for (std::uint16_t g : Forms(ask.names[slot])) {
      const auto list = index.Postings(ask.length, ask.position, g);
      for (int obl = 0; obl < 2 && !fits; ++obl)
        if (Flag(end) < 0 || Flag(end) == obl) fits = !Run(list, true, obl == 1, second).empty();
    }
    if (fits)
      for (std::uint64_t& x : s.score[static_cast<std::size_t>(start)]) ++x;
  }
}

// A rhyming line: the classes its character has level-ending lines in, and
// per start the classes with a regulated line in the pattern.
void ScoreRhymed(const VerseIndex& index, const RhymeAsk& ask, std::size_t slot, Scores& s) {
  const CharForms& forms = ask.names[slot];
  PerClass n{};
  std::array<std::array<bool, kRhymeClassCount + 1>, 2> inPattern{};
  std::uint64_t any = 0;
  // The level-ending lines of a list by class, and the classes with a
  // regulated line in each start's pattern (flipped: the list's lines are
  // cut, so their 4th character stands 2nd).
  auto sample = [&](std::span<const std::uint32_t> list, bool flipped) {
    for (bool regulated : {true, false})
      SampleRhymes(Run(list, regulated, false, -1), [&](int cls, std::size_t stands) {
        if (cls > 0 && cls <= kRhymeClassCount) n[static_cast<std::size_t>(cls)] += stands;
        any += stands;
      });
    for (int start = 0; start < 2; ++start) {
      const int second = SecondFlag(slot, start);
      SampleRhymes(
          Run(list, true, false, flipped ? 1 - second : second), [&](int cls, std::size_t) {
            if (cls > 0 && cls <= kRhymeClassCount)
              inPattern[static_cast<std::size_t>(start)][static_cast<std::size_t>(cls)] = true;
          });
    }
  };
  for (std::uint16_t g : Forms(forms)) sample(index.Postings(ask.length, ask.position, g), false);
  // Without a line of its own, the lines the character will come by: at
  // five characters the last five of a 7-character line, else its donors'.
  if (any == 0 && ask.length == 5)
    for (std::uint16_t g : Forms(forms)) sample(index.Postings(7, ask.position + 2, g), true);
  if (any == 0)
    for (std::uint16_t d : index.DonorsOf(forms.primary))
      sample(index.Postings(ask.length, ask.position, d), false);
  // A character with no level-ending line at all will be adapted whatever
  // the class; it must not flatten the choice for the others.
  if (any == 0) return;
  for (int r = 1; r <= kRhymeClassCount; ++r) {
    const auto ri = static_cast<std::size_t>(r);
    for (std::size_t start = 0; start < 2; ++start)
      s.score[start][ri] += (n[ri] ? kRhymeFirst : 0) + (inPattern[start][ri] ? 1 : 0);
    s.weight[ri] = std::min(s.weight[ri], n[ri] + 1);
  }
}

// No rhyme decides: any class with lines, weighted by how many end on it
// (the pattern may still decide the start). Returns the best score.
std::uint64_t ScoreByAllLines(const VerseIndex& index, int length, Scores& s) {
  std::uint64_t best = 0;
  for (int r = 1; r <= kRhymeClassCount; ++r) {
    const auto ri = static_cast<std::size_t>(r);
    std::uint64_t lines = 0;
    const Rung rung{0, 0, -1, r};
    Runs runs;
    RunsOf(index.Filler(length), rung, runs);
    for (int topic = 0; topic < format::kTopicCount; ++topic)
      ForEachRange(runs, rung, topic,
                   [&](std::span<const std::uint32_t> range) { lines += range.size(); });
    s.weight[ri] = lines;
    for (PerClass& sc : s.score) {
      sc[ri] = lines ? sc[ri] + 1 : 0;
      best = std::max(best, sc[ri]);
    }
  }
  return best;
}

// When the best tier holds only a few lines, now and then the tier one
// pattern line short of it: asked again, a name should not always get the
// same few lines. Only where that tier offers other lines: another class,
// or a class where the scarcest character has more than one (a character
// with a single line would keep it and only the pattern of the others
// would break).
std::uint64_t Tier(const Scores& s, std::uint64_t best, SplitMix64& rng) {
  constexpr std::size_t kNearTierOneIn = 2;
  constexpr std::uint64_t kFewLines = 8;
  constexpr std::uint64_t kOneLine = 2;  // weights are lines + 1
  std::uint64_t bestLines = 0;
  bool near = false;
  for (const PerClass& sc : s.score)
    for (int r = 1; r <= kRhymeClassCount; ++r) {
      const auto ri = static_cast<std::size_t>(r);
      if (sc[ri] == best) bestLines += std::min<std::uint64_t>(s.weight[ri], 1000);
      const bool classInBest = s.score[0][ri] == best || s.score[1][ri] == best;
      near |= sc[ri] + 1 == best && (!classInBest || s.weight[ri] > kOneLine);
    }
  if (near && bestLines < kFewLines && rng.Below(kNearTierOneIn) == 0) return best - 1;
  return best;
}

}  // namespace

RhymePlan ChooseRhyme(const VerseIndex& index, const RhymeAsk& ask, SplitMix64& rng) {
  const std::vector<Want> wants = SchemeWants(ask.scheme, ask.lines, 0);
  Scores s;
  s.weight.fill(~std::uint64_t{0});
  for (std::size_t i = 0; i < ask.names.size(); ++i) {
    const bool rhymes = RhymesAt(ask.scheme, static_cast<int>(i));
    if (AtTail(ask)) {
      if (rhymes) ScoreAtTail(index, ask.names[i], s);
    } else if (!rhymes) {
      ScoreUnrhymed(index, ask, i, wants[i].end, s);
    } else {
      ScoreRhymed(index, ask, i, s);
    }
  }
  std::uint64_t best = 0;
  for (const PerClass& sc : s.score)
    for (int r = 1; r <= kRhymeClassCount; ++r)
      best = std::max(best, sc[static_cast<std::size_t>(r)]);
  if (best < kRhymeFirst) best = ScoreByAllLines(index, ask.length, s);
  const std::uint64_t tier = !AtTail(ask) && best > kRhymeFirst ? Tier(s, best, rng) : best;
  // Drawn among the tier's starts and classes, weighted by their lines.
  auto share = [&](std::uint64_t sc, int r) -> std::uint64_t {
    return sc == tier ? std::min<std::uint64_t>(s.weight[static_cast<std::size_t>(r)], 1000) : 0;
  };
  std::uint64_t total = 0;
  for (const PerClass& sc : s.score)
    for (int r = 1; r <= kRhymeClassCount; ++r) total += share(sc[static_cast<std::size_t>(r)], r);
  if (total == 0) return {};
  std::uint64_t pick = rng.Below(total);
  for (std::size_t start = 0; start < 2; ++start) {
    for (int r = 1; r <= kRhymeClassCount; ++r) {
      const auto ri = static_cast<std::size_t>(r);
      const std::uint64_t w = share(s.score[start][ri], r);
      if (pick >= w) {
        pick -= w;
        continue;
      }
      if (AtTail(ask)) return {.rhyme = r};
      return {.rhyme = r,
              .start = start == 1 ? Start::kOblique : Start::kLevel,
              .eitherStart = s.score[0][ri] == s.score[1][ri]};
    }
  }
  return {};
}

bool ChooseStart(const VerseIndex& index, const RhymeAsk& ask, int rhyme, SplitMix64& rng) {
  const std::vector<Want> wants = SchemeWants(ask.scheme, ask.lines, rhyme);
  const bool atTail = AtTail(ask);
  int fits[2] = {0, 0};
  for (int start = 0; start < 2; ++start) {
    for (std::size_t i = 0; i < ask.names.size(); ++i) {
      const int end = atTail ? -1 : Flag(wants[i].end);
      const int second = SecondFlag(i, start);
      const int lineRhyme = atTail ? 0 : wants[i].rhyme;
      int best = 0;  // 1: a regulated line in the pattern, 2: one that also rhymes
      for (std::uint16_t g : Forms(ask.names[i])) {
        const auto list = index.Postings(ask.length, ask.position, g);
        for (int obl = 0; obl < 2 && best < 2; ++obl) {
          if (end >= 0 && end != obl) continue;
          const auto run = Run(list, true, obl == 1, second);
          if (!run.empty()) best = std::max(best, 1);
          if (lineRhyme)
            SampleRhymes(run, [&](int cls, std::size_t) {
              if (cls == lineRhyme) best = 2;
            });
        }
        if (best == 2) break;
      }
      // A line that keeps rhyme and pattern counts more than one that keeps the pattern only.
      fits[start] += best == 2 ? 3 : best;
    }
  }
  return fits[1] > fits[0] || (fits[1] == fits[0] && rng.Below(2) == 1);
}

}  // namespace cangtou::poemsvc
