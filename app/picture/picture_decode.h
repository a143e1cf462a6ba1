// Decoding of the background pictures (PNG and JPEG) into plain RGBA pixels,
// over libpng and libjpeg called directly. Qt-free, so it can be tested and
// fuzzed on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cangtou {

// Rows top to bottom, 4 bytes per pixel in the order R, G, B, A (not
// premultiplied); rgba.size() == width * height * 4.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Pictures whose declared size is above this are refused before their pixels
// are allocated: a few header bytes must not be able to claim gigabytes.
inline constexpr std::int64_t kMaxPicturePixels = 64'000'000;

// Decodes PNG or JPEG bytes, told apart by their signature. Anything else, a
// corrupt or truncated file (a JPEG that libjpeg only warns about included),
// a colour model we cannot turn into RGB, or a declared size of zero or above
// kMaxPicturePixels gives nullopt; never crashes, prints nothing.
// Example: DecodePicture(ReadWholeFile("背景/晚霞.jpg"_gbk) bytes)->width.
std::optional<Picture> DecodePicture(std::span<const std::uint8_t> bytes);
std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes);
std::optional<Picture> DecodeJpeg(std::span<const std::uint8_t> bytes);

// A palette picture kept as stored, a quarter of its RGBA size: one byte per
// pixel indexing palette, rows starting every stride bytes (a multiple of 4).
// Entries are 0xAARRGGBB, not premultiplied; those the file leaves undefined
// are opaque black, which is what DecodePng shows for such an index.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> indices;  // stride * height bytes
  std::array<std::uint32_t, 256> palette{};
};

// Decodes a palette PNG (any bit depth, interlaced or not, with or without
// transparency); gives nullopt for every other picture, PNG or not, and
// for whatever DecodePng refuses.
std::optional<IndexedPicture> DecodeIndexedPng(std::span<const std::uint8_t> bytes);

}  // namespace cangtou
