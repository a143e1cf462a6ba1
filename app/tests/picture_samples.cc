/*
 * Builds the decoder tests' pictures in memory. PNGs come from libpng, written through a callback
 * into a std::string. JPEGs come from libjpeg's memory destination. A header-only PNG is assembled
 * by hand, and a JPEG's frame header is edited to declare another size. PatternRgb gives each cell
 * of a 7 x 5 cycle a distinct colour. MakePng writes that colour directly, or for the palette kind
 * as indices into a 35-entry palette built from the same function, so every kind decodes back to
 * PatternRgb.
 */
#include "picture_samples.h"

#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// clang-format off: libjpeg's header needs stdio first
#include <jpeglib.h>
#include <png.h>
// clang-format on

namespace cangtou::testing {

// The cell runs 0..34. Red is cell * 7 (0..238), green is 255 - cell * 5 (255..85) and blue is
// cell * 3 + 20 (20..122), all within a byte. Pixel (3, 2) is cell 17: red 119, green 170, blue
// 71.
std::uint32_t PatternRgb(int x, int y) {
  const int cell = (x % 7) + 7 * (y % 5);
  return static_cast<std::uint32_t>((cell * 7) << 16 | (255 - cell * 5) << 8 | (cell * 3 + 20));
}

namespace {

// The libpng write callback. Its io pointer is the output string given to png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Writes the value big-endian, as PNG lengths, sizes and CRCs require.
void Put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A chunk is its length, type, data and CRC. The CRC covers the type and data but not the length.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                              static_cast<uInt>(body.size()))));
}

}  // namespace

std::string MakePng(int width, int height, PngKind kind) {
  std::string out;
  // A sample that cannot be written is a broken test: stop loudly.
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr,
      [](png_structp, png_const_charp message) {
        // libpng's error function must not return. Aborting meets that without setjmp.
        std::fprintf(stderr, "png write failed: %s\n", message);
        std::abort();
      },
      nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToString, nullptr);
  // kRgb16 and kInterlaced are RGB; they differ only in depth or interlacing.
  const int colour = kind == PngKind::kRgba      ? PNG_COLOR_TYPE_RGBA
                     : kind == PngKind::kGray    ? PNG_COLOR_TYPE_GRAY
                     : kind == PngKind::kPalette ? PNG_COLOR_TYPE_PALETTE
                                                 : PNG_COLOR_TYPE_RGB;
  const int depth = kind == PngKind::kRgb16 ? 16 : 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               colour, kind == PngKind::kInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (kind == PngKind::kPalette) {
    // Entry cell is PatternRgb(cell % 7, cell / 7), whose cell number is cell again. So the index
    // written for each pixel below selects that pixel's pattern colour.
    for (int cell = 0; cell < 35; ++cell) {
      std::uint32_t c = PatternRgb(cell % 7, cell / 7);
      palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                         static_cast<png_byte>(c)});
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  png_write_info(png, info);
  // With Adam7 this makes png_write_image emit every pass from the full rows. Without interlacing
  // it has no effect.
  png_set_interlace_handling(png);
  const int channels = kind == PngKind::kRgba                                  ? 4
                       : (kind == PngKind::kGray || kind == PngKind::kPalette) ? 1
                                                                               : 3;
  // At 16 bits each 8-bit value is written twice, so 0x77 becomes 0x7777, which scales back to
  // 0x77.
  const int bytesPerSample = depth / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    auto& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = PatternRgb(x, y);
      std::vector<png_byte> px;
      if (kind == PngKind::kPalette) {
        px = {static_cast<png_byte>((x % 7) + 7 * (y % 5))};
      } else if (kind == PngKind::kGray) {
        px = {static_cast<png_byte>(c >> 16)};
      } else {
        px = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
              static_cast<png_byte>(c)};
        if (channels == 4) px.push_back(255);
      }
      for (png_byte b : px)
        for (int k = 0; k < bytesPerSample; ++k) row.push_back(b);
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string MakeJpeg(int width, int height, std::uint32_t rgb, bool gray) {
  // jpeg_std_error installs libjpeg's default error handling, which ends the process on a fatal
  // error rather than returning.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows buffer and sets size during compression. It is released with free
  // once copied into the string.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Forcing baseline makes the frame header the FF C0 marker that WithJpegSize searches for.
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The colour is flat, so one row serves every scanline.
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) {
    row.push_back(static_cast<unsigned char>(rgb >> 16));
    if (!gray) {
      row.push_back(static_cast<unsigned char>(rgb >> 8));
      row.push_back(static_cast<unsigned char>(rgb));
    }
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

// Writes the signature, an IHDR with the declared size and an IEND, and no IDAT, so a decoder sees
// only the header's claim.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, width);
  Put32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IEND", "");
  return out;
}

std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
        static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  throw std::runtime_error("no frame header");
}

}  // namespace cangtou::testing
