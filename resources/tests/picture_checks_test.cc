#include "resources/tools/picture_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace cangtou::pictures {
namespace {

constexpr Rgb kBlue{65, 84, 254};

Picture Paint(int width, int height, const std::function<Rgb(int, int)>& colour) {
  Picture picture{.width = width, .height = height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      picture.rgba.insert(picture.rgba.end(),
                          {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                           static_cast<std::uint8_t>(c.b), 255});
    }
  }
  return picture;
}

// Known values of the accessibility guidelines' formula.
TEST(Contrast, MatchesTheGuidelinesFormula) {
  struct Case {
    Rgb a, b;
    double ratio;
  };
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},       {{255, 255, 255}, {255, 255, 255}, 1.0},
      {{119, 119, 119}, {255, 255, 255}, 4.48},  // the classic just-failing grey
      {kBlue, {255, 255, 255}, 5.35},           {kBlue, {0, 0, 0}, 3.92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.r << "," << c.a.g << "," << c.a.b);
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01);
  }
}

// The quantile looks only under the areas, through the tiling.
TEST(Contrast, CountsOnlyThePixelsUnderTheAreasOfTheTiledPicture) {
  // A 10 x 10 white tile with a black column at x = 3.
  const Picture tile = Paint(10, 10, [](int x, int) {
    return x == 3 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  });
  const Area clear[] = {{14, 0, 5, 30}};  // x 14..18 lands on tile columns 4..8
  EXPECT_NEAR(ContrastQuantile(tile, kBlue, clear, 0.05), 5.35, 0.01);
  const Area crossing[] = {{10, 0, 10, 30}};  // one column in ten is black
  EXPECT_NEAR(ContrastQuantile(tile, kBlue, crossing, 0.05), 3.92, 0.01);  // 10% dark
  EXPECT_NEAR(ContrastQuantile(tile, kBlue, crossing, 0.2), 5.35, 0.01);
}

TEST(Contrast, NothingToMeasureGivesZero) {
  const Picture tile = Paint(4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  EXPECT_EQ(ContrastQuantile(tile, kBlue, {}, 0.05), 0);
  EXPECT_EQ(ContrastQuantile(Picture{}, kBlue, std::vector<Area>{{0, 0, 4, 4}}, 0.05), 0);
}

// A horizontal gradient that restarts at the right edge shows a seam there;
// one that rises and falls again joins smoothly.
TEST(Seams, FindsTheStepWhereTheTileRestarts) {
  const Picture ramp = Paint(100, 20, [](int x, int) { return Rgb{100 + x, 100 + x, 100 + x}; });
  const Seam seam = SideBySideSeam(ramp);
  EXPECT_NEAR(seam.edge, 99, 1e-9);
  EXPECT_NEAR(seam.inside, 1, 1e-9);
  EXPECT_TRUE(Shows(seam));
  EXPECT_FALSE(Shows(TopToBottomSeam(ramp)));

  const Picture triangle = Paint(100, 20, [](int x, int) {
    return Rgb{150 + std::abs(50 - x), 150, 150};
  });
  EXPECT_FALSE(Shows(SideBySideSeam(triangle)));
}

TEST(Seams, RowsAreComparedForTheVerticalJoin) {
  const Picture bands = Paint(20, 50, [](int, int y) {
    return y < 45 ? Rgb{240, 240, 240} : Rgb{200, 200, 200};
  });
  const Seam seam = TopToBottomSeam(bands);
  EXPECT_NEAR(seam.edge, 40, 1e-9);
  EXPECT_TRUE(Shows(seam));
  EXPECT_FALSE(Shows(SideBySideSeam(bands)));
}

}  // namespace
}  // namespace cangtou::pictures
