/*
 * Tests the picture decoders against samples built in memory by picture_samples. The samples cover
 * every PNG kind, flat JPEGs and palette PNGs kept as indices. A replacement global operator new
 * records the largest single allocation. This lets the size test prove that an absurd declared
 * size is refused before any pixel buffer exists. Valid pictures are checked pixel by pixel
 * against PatternRgb, or within a tolerance for JPEG. Indexed palette pictures are checked against
 * the RGBA decoding of the same bytes. Empty, foreign, truncated, damaged and byte-flipped inputs
 * must be refused, or must yield buffers whose sizes agree with the declared dimensions.
 */
#include "app/picture/picture_decode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "picture_samples.h"

// GCC cannot see that the replacement new below allocates with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation through operator new, so a test can show
// that a picture declaring an absurd size is refused before its pixels are
// allocated.
static std::atomic<std::size_t> largestAllocation{0};

// Raises largestAllocation to size if size is larger, with a compare-exchange loop so concurrent
// allocations cannot lose the larger value. On failure compare_exchange_weak reloads seen, and the
// loop ends once size is no longer larger.
void* operator new(std::size_t size) {
  std::size_t seen = largestAllocation.load();
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
  // A zero-byte request still gets a distinct block, because malloc(0) may return null. A failed
  // allocation throws bad_alloc as operator new must.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both the plain and the sized delete release with free, matching the malloc above, so no path
// returns this memory to a different allocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace cangtou {
namespace {

using testing::MakeJpeg;
using testing::MakePng;
using testing::PatternRgb;
using testing::PngKind;

// A view over the string's bytes, with no copy. It is valid only while the string lives.
// Temporaries such as AsBytes(MakeJpeg(...)) last to the end of the full expression, which covers
// the decode call.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Packs pixel (x, y) as 0xRRGGBB and ignores alpha. It assumes rgba is row-major with 4 bytes a
// pixel and no row padding: at width 23, pixel (2, 1) starts at byte (1 * 23 + 2) * 4 = 100.
std::uint32_t RgbAt(const Picture& p, int x, int y) {
  const auto* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return static_cast<std::uint32_t>(px[0] << 16 | px[1] << 8 | px[2]);
}

// ---- valid pictures ----

struct PngCase {
  const char* name;
  PngKind kind;
  bool gray;
};

class ValidPng : public ::testing::TestWithParam<PngCase> {};

TEST_P(ValidPng, DecodesEveryPixelAsRgba) {
  const std::string png = MakePng(23, 11, GetParam().kind);
  std::optional<Picture> picture = DecodePicture(AsBytes(png));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 23);
  EXPECT_EQ(picture->height, 11);
  ASSERT_EQ(picture->rgba.size(), 23u * 11 * 4);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 23; ++x) {
      std::uint32_t want = PatternRgb(x, y);
      // A gray sample stores the pattern's red channel, so the decoded colour is red copied to all
      // three channels. Red 0x77 becomes 0x777777.
      if (GetParam().gray) want = (want >> 16) * 0x010101u;
      ASSERT_EQ(RgbAt(*picture, x, y), want) << "at " << x << "," << y;
      // Alpha must be opaque for every kind, including the ones that carry no alpha.
      ASSERT_EQ(picture->rgba[(static_cast<std::size_t>(y) * 23 + x) * 4 + 3], 255);
    }
  }
}

// The name lambda turns each row into a readable test name such as ValidPng/Kinds/Palette.
INSTANTIATE_TEST_SUITE_P(Kinds, ValidPng,
                         ::testing::Values(PngCase{"Rgba", PngKind::kRgba, false},
                                           PngCase{"Rgb", PngKind::kRgb, false},
                                           PngCase{"Gray", PngKind::kGray, true},
                                           PngCase{"Palette", PngKind::kPalette, false},
                                           PngCase{"Rgb16", PngKind::kRgb16, false},
                                           PngCase{"Interlaced", PngKind::kInterlaced, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeJpeg, DecodesColourAndGrayFlatPictures) {
  struct Row {
    const char* name;
    std::uint32_t rgb;
    bool gray;
    std::uint32_t expected;
  };
  for (const Row& row :
       {Row{"colour", 0x3366CC, false, 0x3366CC}, Row{"gray", 0x808080, true, 0x808080}}) {
    SCOPED_TRACE(row.name);
    std::optional<Picture> picture = DecodePicture(AsBytes(MakeJpeg(37, 19, row.rgb, row.gray)));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 37);
    EXPECT_EQ(picture->height, 19);
    // Lossy: each channel within a few steps of the original.
    std::uint32_t got = RgbAt(*picture, 20, 10);
    // JPEG at quality 95 is lossy, so each channel of a middle pixel may differ from the flat
    // colour by up to 4.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                  static_cast<int>((row.expected >> shift) & 0xFF), 4);
    EXPECT_EQ(picture->rgba[3], 255);
  }
}

TEST(DecodePicture, TellsFormatsApartBySignatureNotByCaller) {
  const std::string png = MakePng(4, 4);
  const std::string jpeg = MakeJpeg(4, 4, 0xFF0000);
  EXPECT_TRUE(DecodePicture(AsBytes(png)));
  EXPECT_TRUE(DecodePicture(AsBytes(jpeg)));
  // Each specific decoder refuses the other format's bytes, so only DecodePicture chooses a
  // decoder, from the leading bytes.
  EXPECT_FALSE(DecodeJpeg(AsBytes(png)));
  EXPECT_FALSE(DecodePng(AsBytes(jpeg)));
}

// ---- palette pictures kept indexed ----

// The RGBA decoding is the reference: the same pixels, one byte each.
TEST(DecodeIndexedPng, KeepsAPalettePictureAsIndicesIntoItsColours) {
  const struct {
    int width, height;
  } sizes[] = {{23, 11}, {1, 1}, {5, 3}, {600, 8}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::string png = MakePng(size.width, size.height, PngKind::kPalette);
    std::optional<IndexedPicture> indexed = DecodeIndexedPng(AsBytes(png));
    std::optional<Picture> rgba = DecodePng(AsBytes(png));
    ASSERT_TRUE(indexed);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(indexed->width, size.width);
    EXPECT_EQ(indexed->height, size.height);
    // Together the three checks mean the stride is the width rounded up to a multiple of 4: 23
    // gives 24, 1 gives 4, and 600 stays 600.
    EXPECT_EQ(indexed->stride % 4, 0);
    EXPECT_GE(indexed->stride, size.width);
    EXPECT_LT(indexed->stride, size.width + 4);
    ASSERT_EQ(indexed->indices.size(), static_cast<std::size_t>(indexed->stride) * size.height);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::uint32_t colour =
            indexed->palette[indexed->indices[static_cast<std::size_t>(y) * indexed->stride + x]];
        ASSERT_EQ(colour, 0xFF000000u | RgbAt(*rgba, x, y)) << "at " << x << "," << y;
        // Palette entries hold 0xFF in the top byte and the colour below it. Through the indices
        // they must match both the RGBA decoding and the pattern itself.
        ASSERT_EQ(colour, 0xFF000000u | PatternRgb(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

// Only a complete palette PNG is kept indexed. Every other kind of PNG, JPEG, empty input and a
// bare signature all give nullopt.
TEST(DecodeIndexedPng, LeavesEveryOtherPictureToTheRgbaDecoding) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"rgba", MakePng(6, 4, PngKind::kRgba)},
      {"rgb", MakePng(6, 4, PngKind::kRgb)},
      {"gray", MakePng(6, 4, PngKind::kGray)},
      {"rgb16", MakePng(6, 4, PngKind::kRgb16)},
      {"interlaced rgb", MakePng(6, 4, PngKind::kInterlaced)},
      {"jpeg", MakeJpeg(8, 8, 0x336699)},
      {"nothing", std::string()},
      {"a palette png's signature only", MakePng(6, 4, PngKind::kPalette).substr(0, 8)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(DecodeIndexedPng(AsBytes(row.bytes)));
  }
}

TEST(DecodeIndexedPng, RefusesEveryTruncationAndSurvivesEveryByteFlip) {
  const std::string whole = MakePng(9, 7, PngKind::kPalette);
  // Every prefix, from 0 bytes up to one byte short of the whole file, must be refused.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_FALSE(DecodeIndexedPng(AsBytes(whole.substr(0, length))));
  }
  for (std::size_t i = 0; i < whole.size(); ++i) {
    std::string bad = whole;
    // XOR with 0xA5 always changes the byte. A flipped file may be accepted, but then its buffer
    // must fit its stride and height.
    bad[i] = static_cast<char>(bad[i] ^ 0xA5);
    if (std::optional<IndexedPicture> p = DecodeIndexedPng(AsBytes(bad))) {
      ASSERT_EQ(p->indices.size(), static_cast<std::size_t>(p->stride) * p->height);
      ASSERT_GE(p->stride, p->width);
    }
  }
}

// ---- damaged input ----

TEST(DecodePicture, RefusesWhatIsNotAPicture) {
  // Empty input, another format's signature, a bare PNG signature, a JPEG start marker alone,
  // zeros and markup must all be refused.
  for (const std::string& bytes :
       {std::string(), std::string("GIF89a"), std::string("\x89PNG\r\n\x1a\n", 8),
        std::string("\xFF\xD8\xFF", 3), std::string(1000, '\0'),
        std::string("<html>poem</html>")}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(DecodePicture(AsBytes(bytes)));
  }
}

// Every cut of a valid file, not just a few, so no early-ending path is missed.
TEST(DecodePicture, RefusesEveryTruncation) {
  // The interlaced PNG and the JPEG add their own early-ending paths to the plain RGB one.
  for (const std::string& whole :
       {MakePng(9, 7, PngKind::kRgb), MakePng(9, 7, PngKind::kInterlaced),
        MakeJpeg(40, 24, 0x20A040)}) {
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      ASSERT_FALSE(DecodePicture(AsBytes(whole.substr(0, length))));
    }
  }
}

TEST(DecodePicture, RefusesDamagedData) {
  std::string png = MakePng(16, 16);
  const std::size_t data = png.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  // Offset 10 from the chunk type lies in the IDAT data of a 16 x 16 picture, so the stored CRC no
  // longer covers the bytes.
  png[data + 10] = static_cast<char>(png[data + 10] ^ 0x5A);  // the chunk's CRC no longer matches
  EXPECT_FALSE(DecodePicture(AsBytes(png)));

  // Scrambled entropy-coded data: libjpeg only warns and would show grey.
  std::string jpeg = MakeJpeg(64, 64, 0x123456);
  // Every third byte from the middle becomes 0xFF. The loop stops two bytes short of the end, so
  // the file keeps its final two bytes.
  for (std::size_t i = jpeg.size() / 2; i < jpeg.size() - 2; i += 3)
    jpeg[i] = static_cast<char>(0xFF);
  EXPECT_FALSE(DecodePicture(AsBytes(jpeg)));
}

// Flipping single bytes all over the file must never crash; the result may
// go either way.
TEST(DecodePicture, SurvivesEverySingleByteFlip) {
  // Every byte of both files is flipped in turn. The test only requires no crash, plus a
  // consistent buffer when a picture is returned.
  for (const std::string& whole : {MakePng(6, 5, PngKind::kPalette), MakeJpeg(16, 8, 0xABCDEF)}) {
    for (std::size_t i = 0; i < whole.size(); ++i) {
      std::string bad = whole;
      bad[i] = static_cast<char>(bad[i] ^ 0xA5);
      std::optional<Picture> picture = DecodePicture(AsBytes(bad));
      if (picture) {
        ASSERT_EQ(picture->rgba.size(),
                  static_cast<std::size_t>(picture->width) * picture->height * 4);
      }
    }
  }
}

// As RGBA these would need 1.6e9, 4e8, about 1.7e10 and 3.24e8 bytes. Each must be refused while
// no single allocation reaches 1 MiB.
TEST(DecodePicture, RefusesAbsurdDeclaredSizesBeforeAllocating) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"png 20000 x 20000", testing::PngHeaderOnly(20000, 20000)},
      {"png 1 x 100000000", testing::PngHeaderOnly(1, 100'000'000)},
      {"jpeg 65000 x 65000", testing::WithJpegSize(MakeJpeg(8, 8, 0), 65000, 65000)},
      {"jpeg 9000 x 9000", testing::WithJpegSize(MakeJpeg(8, 8, 0), 9000, 9000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Reset per row so each row's own peak is measured, not an earlier row's.
    largestAllocation = 0;
    EXPECT_FALSE(DecodePicture(AsBytes(row.bytes)));
    EXPECT_LT(largestAllocation.load(), 1u << 20);
  }
}

// 4000 x 3000 gives 48,000,000 RGBA bytes and must decode. With the 9000 x 9000 refusal above,
// this brackets the accepted JPEG sizes.
TEST(DecodePicture, AcceptsLargeButReasonablePictures) {
  // 4000 x 3000: a camera picture someone drops into the folder.
  std::optional<Picture> picture = DecodePicture(AsBytes(MakeJpeg(4000, 3000, 0x404040)));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba.size(), 4000u * 3000 * 4);
}

}  // namespace
}  // namespace cangtou
