// Character-aware scanning shared by the search, replace and split primitives.
// Internal to text/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/primitives.h"

namespace cangtou::scan {

inline constexpr std::size_t kNone = std::string_view::npos;

// How ASCII letters compare: the one sense used inside text/. Each routine
// turns its own option into it at its edge (FindText's ignoreCase and
// ExtractBetweenAll's ignore case fold when true; ReplaceText's matchCase and
// ReplaceMany's case-sensitive fold when false).
enum class LetterCase { kExact, kFolded };
inline LetterCase FoldedWhen(bool fold) { return fold ? LetterCase::kFolded : LetterCase::kExact; }

inline bool IsLead(unsigned char c) { return c >= 0x80; }

// Steps by characters from the boundary p until reaching or passing target;
// returns the boundary reached (target itself when target is a boundary).
// True when q is a character boundary, stepping from the boundary anchor <= q.
bool IsBoundary(std::string_view t, std::size_t anchor, std::size_t q);

std::size_t StepTo(std::string_view t, std::size_t p, std::size_t target);

// The first offset q >= from with t[q, q+m) equal to sought (compared as
// letters says), q + m <= limit, and q a character boundary when stepping from
// the boundary `from`; kNone when there is none.
std::size_t NextMatch(std::string_view t, std::string_view sought, std::size_t from,
                      std::size_t limit, LetterCase letters);

// ReplaceText into out (cleared first, its buffer reused); false, with out
// untouched, when nothing would change.
bool ReplaceInto(std::string_view t, std::string_view sought, std::string_view replacement,
                 const ReplaceOptions& options, std::string& out);

}  // namespace cangtou::scan
