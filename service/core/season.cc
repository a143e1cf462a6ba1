#include "service/core/season.h"

#include <algorithm>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

struct Sign {
  char32_t c;
  Seasons seasons;
};

// Signs a reader of the verse takes for one season whatever else the line
// says. Left out: what belongs to several (花, 月, 寒, 雁 of autumn's going
// and spring's return) and what also names a place or a people (燕, 夏).
constexpr Sign kSigns[] = {
    // spring
    {U'春', kSpring}, {U'莺', kSpring}, {U'桃', kSpring}, {U'杏', kSpring}, {U'蝶', kSpring},
    {U'柳', kSpring}, {U'絮', kSpring}, {U'芽', kSpring}, {U'蚕', kSpring},
    // summer
    {U'暑', kSummer}, {U'荷', kSummer}, {U'莲', kSummer},
    {U'蝉', kSummer | kAutumn}, {U'萤', kSummer | kAutumn},
    // autumn
    {U'秋', kAutumn}, {U'菊', kAutumn}, {U'枫', kAutumn}, {U'蛩', kAutumn}, {U'桂', kAutumn},
    {U'霜', kAutumn | kWinter},
    // winter
    {U'冬', kWinter}, {U'雪', kWinter}, {U'腊', kWinter}, {U'冰', kWinter},
    {U'梅', kWinter | kSpring},
};

}  // namespace

SeasonSigns SeasonSignsOf(const VerseIndex& index) {
  SeasonSigns signs;
  for (const Sign& s : kSigns)
    for (std::uint16_t g : Forms(index.FormsOf(s.c))) {
      signs.codes.emplace_back(g, s.seasons);
      signs.trail[g & 0xFF] = true;
    }
  return signs;
}

Seasons SeasonsOf(const SeasonSigns& signs, std::span<const std::uint16_t> codes, int skip) {
  Seasons out = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (static_cast<int>(k) == skip || !signs.trail[codes[k] & 0xFF]) continue;
    for (const auto& [g, seasons] : signs.codes)
      if (g == codes[k]) out |= seasons;
  }
  return out;
}

}  // namespace cangtou::poemsvc
