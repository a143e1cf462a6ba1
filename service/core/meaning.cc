/*
 * Builds query-side line vectors from the index's character vectors, then uses them to find
 * characters near a theme and to score how well a poem's lines agree. LineMeaning sums VectorOf
 * rows and passes the sum to CentreAndNormalise. ThemeMeaning, ThemeWords and PoemCoherence all go
 * through LineMeaning, and Dot and Cosine do the comparisons.
 */
#include "service/core/meaning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

// The sum is scaled to unit length and then the index's mean line is subtracted. With no vector
// found, or a sum of near-zero length, v is left unchanged; in the first case it is all zeros.
void CentreAndNormalise(const VerseIndex& index, Meaning& v, bool any) {
  if (!any) return;
  const double norm = Dot(v, v);
  if (norm < 1e-12) return;
  const float inv = static_cast<float>(1 / std::sqrt(norm));
  const auto mean = index.MeanLine();
  for (std::size_t d = 0; d < v.size(); ++d) v[d] = v[d] * inv - mean[d];
}

}  // namespace

Meaning LineMeaning(const VerseIndex& index, std::span<const std::uint16_t> codes, int skip) {
  Meaning v{};
  bool any = false;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // skip drops one position; -1 matches no k.
    if (static_cast<int>(k) == skip) continue;
    const auto row = index.VectorOf(codes[k]);
    // An empty row means the code has no vector, so it neither adds to the sum nor sets any.
    if (row.empty()) continue;
    any = true;
    for (std::size_t d = 0; d < v.size(); ++d) v[d] += row[d];
  }
  CentreAndNormalise(index, v, any);
  return v;
}

Meaning ThemeMeaning(const VerseIndex& index, std::u32string_view theme) {
  std::vector<std::uint16_t> codes;
  for (char32_t c : theme)
    if (const std::uint16_t g = index.FormsOf(c).primary) codes.push_back(g);
  return LineMeaning(index, codes, -1);
}

std::vector<std::uint16_t> NearestCharacters(const VerseIndex& index, const Meaning& m,
                                             std::size_t count) {
  std::vector<std::pair<float, std::uint16_t>> near;
  // An all-zero meaning has no direction, so no character is near it.
  if (Dot(m, m) <= 0) return {};
  // Walks lead bytes 0xB0–0xF7 and trail bytes 0xA1–0xFE, the GB2312 Han block, and scores each
  // code that has a vector by its dot product with m.
  for (int lead = 0xB0; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const auto g = static_cast<std::uint16_t>(lead << 8 | trail);
      const auto v = index.VectorOf(g);
      if (!v.empty()) near.emplace_back(Dot(m, v), g);
    }
  const std::size_t n = std::min(count, near.size());
  // Only the first n are ordered, highest dot first, where n is count capped at the number of
  // scored characters.
  std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(n), near.end(),
                    [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<std::uint16_t> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(near[k].second);
  return out;
}

std::vector<std::uint16_t> ThemeWords(const VerseIndex& index, std::u32string_view theme,
                                      std::size_t nearest) {
  const Meaning m = ThemeMeaning(index, theme);
  if (Dot(m, m) <= 0) return {};
  std::vector<std::uint16_t> words;
  for (char32_t c : theme)
    if (const std::uint16_t g = index.FormsOf(c).primary) words.push_back(g);
  // The nearest characters follow the theme's own, so a theme character can appear in both parts.
  for (std::uint16_t g : NearestCharacters(index, m, nearest)) words.push_back(g);
  return words;
}

// Eight running sums, so the compiler may keep them in one vector register
// instead of waiting on every addition in turn (a hot loop of the composer).
float Dot(const Meaning& a, std::span<const float> b) {
  constexpr std::size_t kLanes = 8;
  // Requiring a multiple of 8 keeps the inner loop inside the array. b must hold at least a.size()
  // floats.
  static_assert(std::tuple_size_v<Meaning> % kLanes == 0);
  std::array<float, kLanes> s{};
  for (std::size_t d = 0; d < a.size(); d += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) s[k] += a[d + k] * b[d + k];
  float sum = 0;
  for (float x : s) sum += x;
  return sum;
}

float Cosine(const Meaning& a, const Meaning& b) {
  const float ab = Dot(a, b), aa = Dot(a, a), bb = Dot(b, b);
  if (aa <= 0 || bb <= 0) return 0;
  return ab / std::sqrt(aa * bb);
}

double PoemCoherence(const VerseIndex& index, const std::vector<std::u32string>& lines,
                     std::u32string_view name) {
  std::vector<Meaning> v;
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
    std::vector<std::uint16_t> codes;
    for (char32_t c : lines[i])
      if (name.find(c) == std::u32string_view::npos) codes.push_back(index.FormsOf(c).primary);
    v.push_back(LineMeaning(index, codes, -1));
  }
  double sum = 0;
  int pairs = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      sum += Cosine(v[i], v[j]);
      ++pairs;
    }
  // Four lines give six pairs. With fewer than two lines there are no pairs and the score is 0.
  return pairs ? sum / pairs : 0;
}

}  // namespace cangtou::poemsvc
