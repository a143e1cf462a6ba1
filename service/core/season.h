// The season a line names outright: 春 and 秋 themselves, and the few
// things of one season a reader takes as its sign (莺 and 桃 of spring, 荷 of
// summer, 菊 and 枫 of autumn, 雪 of winter). Blind readers most often
// faulted a fitted line for bringing frost or autumn into a spring poem;
// the character vectors put 春 beside 秋 (they share their company), so the
// cosine alone cannot keep a poem in one season.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace cangtou::poemsvc {

class VerseIndex;

// One bit per season; a sign of two seasons (霜: autumn and winter) has both.
using Seasons = std::uint8_t;
inline constexpr Seasons kSpring = 1, kSummer = 2, kAutumn = 4, kWinter = 8;

// The signs as the index files them (every GBK form of each sign), and
// which trail bytes any of them has: most characters are passed over on
// one look.
struct SeasonSigns {
  std::vector<std::pair<std::uint16_t, Seasons>> codes;
  std::array<bool, 256> trail{};
};
[[nodiscard]] SeasonSigns SeasonSignsOf(const VerseIndex& index);

// The seasons the characters name, leaving out position `skip` (-1: none;
// a character put into a line says nothing of the line). 0: none named.
[[nodiscard]] Seasons SeasonsOf(const SeasonSigns& signs, std::span<const std::uint16_t> codes,
                                int skip);

// Two lines clash when each names a season and they share none: 春 against
// 秋 or 霜; a line naming none clashes with nothing.
[[nodiscard]] constexpr bool SeasonsClash(Seasons a, Seasons b) { return a && b && !(a & b); }

}  // namespace cangtou::poemsvc
