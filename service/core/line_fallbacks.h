// The order in which a name character's line falls back, as data: the
// composer walks the steps in order and takes the first line found.
//
// A reader hears a broken rhyme before a character put in place, so every
// step that keeps the line's end (rhyme and tone) comes before any that
// gives it up; on those, a line whose characters a reader knows comes
// before one with an odd character. A quatrain's first line may instead end
// oblique without rhyming (首句仄收), the usual form at five characters.
#pragma once

#include <cstddef>

namespace cangtou::poemsvc {

struct Fallback {
  // Where the lines come from: the character's own (any of its forms); for
  // 5-character lines the last five of a real 7-character line; a real
  // line with the character put in, lent by one of its donors (same
  // meaning, or same syllable and tone) or by any line.
  enum From { kOwnLines, kTrimmed, kDonors, kAnyLine } from;
  // The end asked: the scheme's; or, only for a first line that may take
  // it, an oblique end (首句仄收). kObliqueEarly: that too, tried first for
  // a character with only a line or two that rhyme, now and then, so that
  // asked again it does not always get the same line.
  enum Ending { kAsked, kOblique, kObliqueEarly } ending;
  // The rungs of the ladder (posting_query.h) that keep the end, or the rest.
  enum Rungs { kKeepingEnd, kGivingUpEnd } rungs;
  // Whether a line with a character outside GB2312 may stand in when a
  // rung has no other (the fewest such characters).
  enum Odd { kNoOdd, kOddLast } odd;
};

// Before these, a line from the run poem's sibling poems (compose.cc).
inline constexpr Fallback kNameLineFallbacks[] = {
    {Fallback::kOwnLines, Fallback::kObliqueEarly, Fallback::kKeepingEnd, Fallback::kNoOdd},
    {Fallback::kTrimmed, Fallback::kObliqueEarly, Fallback::kKeepingEnd, Fallback::kNoOdd},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kNoOdd},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kOwnLines, Fallback::kOblique, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kTrimmed, Fallback::kOblique, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kDonors, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kDonors, Fallback::kOblique, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kAnyLine, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kDonors, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kAnyLine, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
};

// For a line that does not rhyme (the third of a quatrain): its end is
// only a tone, and a reader reading the name hears a character put into
// someone else's line (莉士传呼 for 力士) long before a third line ending
// level. So the character's own lines of characters a reader knows come
// before any line it is put into, those giving the end up too; a line
// with an odd character still comes only where the other order has it.
inline constexpr Fallback kUnrhymedNameLineFallbacks[] = {
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kNoOdd},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kNoOdd},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kNoOdd},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kNoOdd},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kDonors, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kAnyLine, Fallback::kAsked, Fallback::kKeepingEnd, Fallback::kOddLast},
    {Fallback::kOwnLines, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kTrimmed, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kDonors, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
    {Fallback::kAnyLine, Fallback::kAsked, Fallback::kGivingUpEnd, Fallback::kOddLast},
};

// The order's promise, checked where it is written: no step gives the end
// up before every step that keeps it has been tried.
constexpr bool KeepsTheEndFirst() {
  bool givenUp = false;
  for (const Fallback& f : kNameLineFallbacks) {
    if (givenUp && f.rungs == Fallback::kKeepingEnd) return false;
    givenUp |= f.rungs == Fallback::kGivingUpEnd;
  }
  return true;
}
static_assert(KeepsTheEndFirst());

}  // namespace cangtou::poemsvc
