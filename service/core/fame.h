// How widely a poem is read, from the corpus package's rank files: the
// pages two search engines found for its author and title. The counts are
// noisy (a short title such as 夜坐 finds pages about other poems), so only
// their order of magnitude is kept, and only where both engines agree: the
// geometric mean of the two.
#pragma once

#include <cstdint>

#include "service/core/index_format.h"

namespace cangtou::poemsvc {

// 0 below a hundred pages (most poems), then one step per power of ten, up
// to format::kFameMost from a hundred thousand.
[[nodiscard]] constexpr std::uint32_t FameTier(std::uint64_t baidu, std::uint64_t so360) {
  // Capped so the product cannot overflow; the top tier starts far below.
  constexpr std::uint64_t kCap = 1'000'000'000;
  const std::uint64_t product = (baidu < kCap ? baidu : kCap) * (so360 < kCap ? so360 : kCap);
  std::uint32_t tier = 0;
  for (std::uint64_t bound = 10'000; tier < format::kFameMost && product >= bound; bound *= 100)
    ++tier;
  return tier;
}

}  // namespace cangtou::poemsvc
