/*
 * Measures how well a background picture serves as a tiled window backdrop. It checks the contrast
 * between a text colour and the pixels under given areas, and how sharply a tile's opposite edges
 * meet. Contrast passes each channel through Linear, then RelativeLuminance, then ContrastRatio,
 * and ContrastQuantile picks one rank from all the per-pixel ratios. Seams compare the
 * last-to-first column (or row) step against the median step inside the picture. Every pixel is
 * read from the packed RGBA bytes through PixelAt; alpha is ignored.
 */
#include "resources/tools/picture_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace cangtou::pictures {
namespace {

// Scales 0–255 to 0–1 and undoes the sRGB curve. Channels up to 10 fall on the straight segment:
// 10 gives 0.0392 / 12.92 ≈ 0.003.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Rgb PixelAt(const Picture& picture, int x, int y) {
  // Pixels are row-major with 4 bytes each, so x and y must lie inside the picture. y is widened
  // before multiplying so large pictures do not overflow int.
  const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// The mean channel difference between columns (or rows) a and b.
double LineDifference(const Picture& picture, bool columns, int a, int b) {
  const int length = columns ? picture.height : picture.width;
  double sum = 0;
  for (int i = 0; i < length; ++i) {
    const Rgb p = columns ? PixelAt(picture, a, i) : PixelAt(picture, i, a);
    const Rgb q = columns ? PixelAt(picture, b, i) : PixelAt(picture, i, b);
    sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
  }
  // Averages over channels and pixels, giving 0–255. For example, (10,20,30) against (13,20,24)
  // sums to 9, and 9 / 3 = 3.
  return sum / (3.0 * length);
}

Seam MeasureSeam(const Picture& picture, bool columns) {
  const int lines = columns ? picture.width : picture.height;
  // With fewer than two lines there is no step to measure, so the result is zeros.
  if (lines < 2) return {};
  std::vector<double> steps;
  steps.reserve(static_cast<std::size_t>(lines) - 1);
  for (int i = 0; i + 1 < lines; ++i) steps.push_back(LineDifference(picture, columns, i, i + 1));
  // This is the median step. With an even count it takes the upper of the two middle values: with
  // 4 steps, index 2.
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return {.edge = LineDifference(picture, columns, lines - 1, 0), .inside = *middle};
}

}  // namespace

double RelativeLuminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ContrastQuantile(const Picture& picture, Rgb text, std::span<const Area> areas,
                        double fraction) {
  // Returning here keeps the modulo below from dividing by zero.
  if (picture.width <= 0 || picture.height <= 0) return 0;
  std::vector<double> ratios;
  for (const Area& area : areas) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x)
        ratios.push_back(
            ContrastRatio(text, PixelAt(picture, x % picture.width, y % picture.height)));
    }
  }
  if (ratios.empty()) return 0;
  // The rank truncates. With 100 ratios and fraction 0.05, 0.05 × 99 = 4.95 gives rank 4, the
  // fifth smallest.
  const auto rank = static_cast<std::ptrdiff_t>(std::clamp(fraction, 0.0, 1.0) *
                                                static_cast<double>(ratios.size() - 1));
  std::nth_element(ratios.begin(), ratios.begin() + rank, ratios.end());
  return ratios[static_cast<std::size_t>(rank)];
}

Seam SideBySideSeam(const Picture& picture) { return MeasureSeam(picture, true); }
Seam TopToBottomSeam(const Picture& picture) { return MeasureSeam(picture, false); }

// Grain and JPEG noise make every step a few levels; a join that is twice
// that, and more than a level or two, is seen as a line.
bool Shows(const Seam& seam) { return seam.edge > 2 * seam.inside + 1.5; }

}  // namespace cangtou::pictures
