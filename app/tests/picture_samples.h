// Small pictures made in memory by libpng and libjpeg, for the decoder and
// window tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cangtou::testing {

// The colour of the sample pattern at (x, y): a different colour per pixel
// in a 7 x 5 cycle, so a tiled or shifted drawing shows.
std::uint32_t PatternRgb(int x, int y);

enum class PngKind { kRgba, kRgb, kGray, kPalette, kRgb16, kInterlaced };
// A width x height PNG of the pattern (alpha 255; kGray stores the red channel).
std::string MakePng(int width, int height, PngKind kind = PngKind::kRgb);
// A width x height JPEG of one flat colour (quality 95); gray stores r.
std::string MakeJpeg(int width, int height, std::uint32_t rgb, bool gray = false);

// A PNG whose header declares width x height but carries no pixel data.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height);
// jpeg with its frame header's declared size replaced.
std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height);

}  // namespace cangtou::testing
