// Checks background pictures against the window they are drawn in: for each
// file, the contrast of the poem's blue over the picture under the five
// labels (tiled from the client area's top left corner, as the window draws
// it) at the 5th percentile of pixels, which must reach 4.5:1, and whether
// the tile's right edge meets its left and its bottom its top without a seam.
// Prints one line per picture; exits 1 when any picture fails.
// Usage: check_pictures PICTURE...
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/main_window.h"
#include "resources/tools/picture_checks.h"

namespace {

using namespace cangtou;
using namespace cangtou::pictures;

constexpr double kLeastContrast = 4.5;
constexpr double kQuantile = 0.05;

std::optional<Picture> Load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The labels' rectangles as the window lays them out.
std::vector<Area> LabelAreas() {
  MainWindow window;
  std::vector<Area> areas;
  for (Label which : {Label::k1, Label::k2, Label::k3, Label::k4, Label::k5}) {
    const QRect r = window.label(which)->geometry();
    areas.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  return areas;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PICTURE...\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::vector<Area> areas = LabelAreas();
  const Rgb text{qRed(kLabelTextColour), qGreen(kLabelTextColour), qBlue(kLabelTextColour)};

  bool allGood = true;
  std::printf("%-9s %10s %16s %16s  %-5s  %s\n", "size", "contrast", "seam x (inside)",
              "seam y (inside)", "", "picture");
  for (int i = 1; i < argc; ++i) {
    const std::optional<Picture> picture = Load(argv[i]);
    if (!picture) {
      std::printf("does not decode: %s\n", argv[i]);
      allGood = false;
      continue;
    }
    const double contrast = ContrastQuantile(*picture, text, areas, kQuantile);
    const Seam x = SideBySideSeam(*picture);
    const Seam y = TopToBottomSeam(*picture);
    const bool good = contrast >= kLeastContrast && !Shows(x) && !Shows(y);
    allGood = allGood && good;
    std::printf("%4dx%-4d %8.2f:1 %8.1f (%5.1f)%s %8.1f (%5.1f)%s  %-5s  %s\n", picture->width,
                picture->height, contrast, x.edge, x.inside, Shows(x) ? "!" : " ", y.edge, y.inside,
                Shows(y) ? "!" : " ", good ? "ok" : "FAILS", argv[i]);
  }
  return allGood ? 0 : 1;
}
