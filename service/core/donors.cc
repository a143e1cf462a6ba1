#include "service/core/donors.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "service/core/han.h"
#include "service/core/index_format.h"

namespace cangtou::poemsvc {

namespace fmt = format;

std::vector<std::uint16_t> Donors(const GbkTable& gbk, const Unihan& unihan,
                                  const std::array<LineSet, 2>& lines) {
  // Lines a character heads, centres or ends.
  std::vector<std::uint32_t> lineCount(fmt::kSlotCount, 0);
  for (const LineSet& set : lines) {
    const int n = set.length;
    for (std::uint32_t line = 0; line < set.size(); ++line)
      for (int k : {0, n / 2, n - 1})
        ++lineCount[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, k)))];
  }
  std::unordered_map<std::string, std::vector<int>> bySyllable;
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp) || !lineCount[static_cast<std::size_t>(slot)]) continue;
    if (auto it = unihan.mandarin.find(cp); it != unihan.mandarin.end())
      bySyllable[it->second].push_back(slot);
  }
  for (auto& [syllable, slots] : bySyllable)
    std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) {
      return lineCount[static_cast<std::size_t>(a)] > lineCount[static_cast<std::size_t>(b)];
    });
  std::vector<std::uint16_t> out(std::size_t{fmt::kSlotCount} * fmt::kDonorCount, 0);
  for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
    const char32_t cp = gbk.toUnicode[static_cast<std::size_t>(slot)];
    if (!cp || !IsHan(cp)) continue;
    std::uint16_t* d = out.data() + static_cast<std::size_t>(slot) * fmt::kDonorCount;
    int n = 0;
    auto add = [&](int from) {
      const std::uint16_t g = fmt::GbkOfSlot(from);
      if (n < fmt::kDonorCount && from != slot && lineCount[static_cast<std::size_t>(from)] &&
          std::find(d, d + n, g) == d + n)
        d[n++] = g;
    };
    if (auto it = unihan.semantic.find(cp); it != unihan.semantic.end())
      for (char32_t v : it->second)
        if (const std::uint16_t g = gbk.HanGbk(v)) add(fmt::SlotOfGbk(g));
    if (auto it = unihan.mandarin.find(cp); it != unihan.mandarin.end())
      if (auto same = bySyllable.find(it->second); same != bySyllable.end())
        for (int other : same->second) add(other);
  }
  return out;
}

}  // namespace cangtou::poemsvc
