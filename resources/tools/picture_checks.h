// What makes a background picture fit for the window: the poem's blue must
// stay readable over it, and its tiles must join without a visible edge.
// Plain functions over decoded pixels, so the test and the checking tool
// share them.
#pragma once

#include <span>

#include "app/picture/picture_decode.h"

namespace cangtou::pictures {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A rectangle of the window's client area, in pixels.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Relative luminance of an sRGB colour (0 for black, 1 for white), as the
// web's accessibility guidelines define it.
[[nodiscard]] double RelativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
[[nodiscard]] double ContrastRatio(Rgb a, Rgb b);

// The contrast between text and the picture tiled from the client area's top
// left corner, over every pixel of areas: the value that fraction of those
// pixels fall below (fraction 0.05: 95% of the pixels do at least this well).
// A picture with no pixels or no area gives 0.
[[nodiscard]] double ContrastQuantile(const Picture& picture, Rgb text, std::span<const Area> areas,
                                      double fraction);

// How sharply a tile meets its neighbour. edge: the mean difference (0-255
// per channel) between the picture's last column and its first (or last row
// and first); inside: the median of the same between neighbouring columns
// (rows) within the picture. A seamless tile has edge close to inside.
struct Seam {
  double edge = 0;
  double inside = 0;
};
[[nodiscard]] Seam SideBySideSeam(const Picture& picture);   // right edge meets left
[[nodiscard]] Seam TopToBottomSeam(const Picture& picture);  // bottom edge meets top

// A join shows when its step is clearly larger than the picture's ordinary
// steps from one column (row) to the next.
[[nodiscard]] bool Shows(const Seam& seam);

}  // namespace cangtou::pictures
