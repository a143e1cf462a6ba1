/*
 * Turns PNG and JPEG bytes held in memory into RGBA pixels, or turns palette PNGs into one byte
 * per pixel with a colour table, by calling libpng and libjpeg directly. Each decoder keeps the
 * library structures and its output in one heap-allocated state. It runs the calls that may
 * longjmp in a separate function entered from a small setjmp guard. Both libraries' error
 * callbacks jump back instead of returning, warnings are silenced, and any failure becomes
 * nullopt. Declared sizes pass SizeAcceptable before a pixel buffer is sized.
 */
#include "app/picture/picture_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// clang-format off: libjpeg's header needs stdio first
#include <jpeglib.h>
#include <png.h>
// clang-format on

namespace cangtou {
namespace {

// The product is computed in 64 bits, so two 32-bit sides cannot overflow it; 8000 × 8000 =
// 64,000,000 passes, while 8001 × 8000 is refused.
bool SizeAcceptable(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width * height <= static_cast<std::uint64_t>(kMaxPicturePixels);
}

// ---- PNG ----

// The bytes libpng reads from, and how far it has read.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  // Grows only through PngReadFromMemory, which never lets it pass bytes.size().
  std::size_t offset = 0;
};

struct PngState {
  PngSource source;
  png_structp png = nullptr;
  png_infop info = nullptr;
  Picture picture;
  // Row pointers into picture's pixels, handed to png_read_image.
  std::vector<png_bytep> rows;
};

void PngReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Written as remaining < length so the subtraction cannot wrap; png_error does not return but
  // jumps to the guard.
  if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
  std::memcpy(out, source->bytes.data() + source->offset, length);
  source->offset += length;
}

// Every libpng error jumps back to the setjmp in the guard; warnings are dropped, so nothing is
// printed.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Everything that may longjmp back lives here, away from the setjmp frame.
void ReadPng(PngState& s) {
  png_set_read_fn(s.png, &s.source, PngReadFromMemory);
  png_read_info(s.png, s.info);
  png_uint_32 width = png_get_image_width(s.png, s.info);
  png_uint_32 height = png_get_image_height(s.png, s.info);
  // Checked straight after the header, before any buffer is sized from these numbers.
  if (!SizeAcceptable(width, height)) png_error(s.png, "size");

  // Whatever the stored form, read 8-bit RGBA.
  png_set_expand(s.png);
  // Together with expand, gray-to-RGB and the filler below, this brings every stored form
  // (palette, gray, 16-bit, with or without alpha) to 8-bit RGBA.
  png_set_strip_16(s.png);
  png_set_gray_to_rgb(s.png);
  // The filler of 0xFF is only added where the file has no alpha channel; files with alpha keep
  // their own.
  png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image assemble all passes of an interlaced file into the final rows.
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  // Confirms the transforms really produced 4 bytes per pixel before rows are laid out on that
  // assumption.
  if (png_get_rowbytes(s.png, s.info) != static_cast<png_size_t>(width) * 4)
    png_error(s.png, "layout");

  s.picture.width = static_cast<int>(width);
  s.picture.height = static_cast<int>(height);
  s.picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  s.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    s.rows[y] = s.picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  png_read_image(s.png, s.rows.data());
  png_read_end(s.png, nullptr);
}

bool ReadPngGuarded(PngState* s) {
  // The setjmp is in its own small frame; everything ReadPng fills is in the heap state reached by
  // pointer, so it is still there after a jump back.
  if (setjmp(png_jmpbuf(s->png))) return false;
  ReadPng(*s);
  return true;
}

// ---- palette PNG, kept indexed ----

struct IndexedPngState {
  PngSource source;
  png_structp png = nullptr;
  png_infop info = nullptr;
  IndexedPicture picture;
  std::vector<png_bytep> rows;
};

void ReadIndexedPng(IndexedPngState& s) {
  png_set_read_fn(s.png, &s.source, PngReadFromMemory);
  png_read_info(s.png, s.info);
  // Any PNG that is not palette-based is refused here, which makes DecodeIndexedPng give nullopt
  // for it.
  if (png_get_color_type(s.png, s.info) != PNG_COLOR_TYPE_PALETTE) png_error(s.png, "not indexed");
  png_uint_32 width = png_get_image_width(s.png, s.info);
  png_uint_32 height = png_get_image_height(s.png, s.info);
  if (!SizeAcceptable(width, height)) png_error(s.png, "size");

  IndexedPicture& p = s.picture;
  // Indices the file's palette does not define stay opaque black.
  p.palette.fill(0xFF000000u);
  png_colorp colours = nullptr;
  int colourCount = 0;
  if (png_get_PLTE(s.png, s.info, &colours, &colourCount) != PNG_INFO_PLTE)
    png_error(s.png, "no palette");
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  // Without a tRNS chunk the alpha count is zero, so every entry is opaque.
  if (png_get_tRNS(s.png, s.info, &alpha, &alphaCount, nullptr) != PNG_INFO_tRNS) alphaCount = 0;
  // The i < 256 bound keeps writes inside the 256-entry palette.
  for (int i = 0; i < colourCount && i < 256; ++i) {
    // Entries past the tRNS count are opaque; colour (10, 20, 30) with alpha 128 becomes
    // 0x800A141E.
    const std::uint32_t a = i < alphaCount ? alpha[i] : 0xFF;
    p.palette[i] = a << 24 | std::uint32_t{colours[i].red} << 16 |
                   std::uint32_t{colours[i].green} << 8 | colours[i].blue;
  }

  png_set_packing(s.png);  // 1, 2 and 4 bits to one byte per pixel
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  // After packing, a row must be exactly one byte per pixel.
  if (png_get_rowbytes(s.png, s.info) != static_cast<png_size_t>(width)) png_error(s.png, "layout");

  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  // Rounded up to a multiple of 4: width 5 gives 8, width 8 stays 8; the padding bytes stay zero
  // from the resize.
  p.stride = static_cast<int>((width + 3) / 4 * 4);
  p.indices.resize(static_cast<std::size_t>(p.stride) * height);
  s.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    s.rows[y] = p.indices.data() + static_cast<std::size_t>(y) * p.stride;
  png_read_image(s.png, s.rows.data());
  png_read_end(s.png, nullptr);
}

bool ReadIndexedPngGuarded(IndexedPngState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  ReadIndexedPng(*s);
  return true;
}

// ---- JPEG ----

struct JpegErrors {
  // mgr comes first so that cinfo->err, which points at mgr, can be cast back to JpegErrors.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  // Jumps to whichever setjmp last filled jump: DecodeJpeg's during creation, then
  // ReadJpegGuarded's.
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// libjpeg only warns about a truncated or damaged stream and fills the rest
// with grey; we would rather show nothing than half a picture.
void JpegMessage(j_common_ptr cinfo, int level) {
  // A negative level is libjpeg's warning about corrupt data and is made fatal here; other levels
  // are trace messages and are dropped.
  if (level < 0) JpegErrorExit(cinfo);
}

struct JpegState {
  std::span<const std::uint8_t> bytes;
  jpeg_decompress_struct cinfo{};
  // Kept beside cinfo in the state so the err pointer stays valid for as long as cinfo is used.
  JpegErrors errors{};
  Picture picture;
};

void ReadJpeg(JpegState& s) {
  jpeg_mem_src(&s.cinfo, s.bytes.data(), static_cast<unsigned long>(s.bytes.size()));
  jpeg_read_header(&s.cinfo, TRUE);
  // The size check comes before decompression starts and before the pixel buffer is sized.
  if (!SizeAcceptable(s.cinfo.image_width, s.cinfo.image_height))
    JpegErrorExit(reinterpret_cast<j_common_ptr>(&s.cinfo));
  // libjpeg-turbo's extended colour space writes R, G, B and a filler byte of 0xFF, so the output
  // matches Picture's layout.
  s.cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&s.cinfo);

  const std::size_t width = s.cinfo.output_width;
  const std::size_t height = s.cinfo.output_height;
  s.picture.width = static_cast<int>(width);
  s.picture.height = static_cast<int>(height);
  s.picture.rgba.resize(width * height * 4);
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    // output_scanline is the next row to be produced; one row is read per call.
    JSAMPROW row = s.picture.rgba.data() + s.cinfo.output_scanline * width * 4;
    jpeg_read_scanlines(&s.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s.cinfo);
}

bool ReadJpegGuarded(JpegState* s) {
  // Catches errors from after creation, because this call overwrites the jump buffer that
  // DecodeJpeg set.
  if (setjmp(s->errors.jump)) return false;
  ReadJpeg(*s);
  return true;
}

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  // Compares the full 8-byte PNG signature.
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes) {
  // FF D8 is the start-of-image marker, and FF begins the marker after it.
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

namespace {

// Runs one of the PNG readers over bytes with its own libpng structures;
// the picture it read, or nothing when the bytes are no PNG it can read.
template <typename State>
auto ReadPngWith(std::span<const std::uint8_t> bytes, bool (*readGuarded)(State*))
    -> std::optional<decltype(State::picture)> {
  // The signature is checked before any libpng structure is created.
  if (!LooksLikePng(bytes)) return std::nullopt;
  auto state = std::make_unique<State>();
  state->source.bytes = bytes;
  // Installing the error and warning callbacks at creation means libpng's default handlers, which
  // print, are never used.
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!state->png) return std::nullopt;
  state->info = png_create_info_struct(state->png);
  // When info could not be made, no read is tried.
  bool ok = state->info && readGuarded(state.get());
  // Runs on success and failure alike; null is passed for info when none was created.
  png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  // The picture is moved out before the heap state is freed at return.
  return std::move(state->picture);
}

}  // namespace

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes) {
  return ReadPngWith<PngState>(bytes, ReadPngGuarded);
}

std::optional<IndexedPicture> DecodeIndexedPng(std::span<const std::uint8_t> bytes) {
  return ReadPngWith<IndexedPngState>(bytes, ReadIndexedPngGuarded);
}

std::optional<Picture> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeJpeg(bytes)) return std::nullopt;
  auto state = std::make_unique<JpegState>();
  state->bytes = bytes;
  state->cinfo.err = jpeg_std_error(&state->errors.mgr);
  state->errors.mgr.error_exit = JpegErrorExit;
  state->errors.mgr.emit_message = JpegMessage;
  // Messages are never printed.
  state->errors.mgr.output_message = [](j_common_ptr) {};
  // jpeg_create_decompress itself reports errors through error_exit.
  if (setjmp(state->errors.jump)) return std::nullopt;
  jpeg_create_decompress(&state->cinfo);
  bool ok = ReadJpegGuarded(state.get());
  // Runs whether reading succeeded or jumped back.
  jpeg_destroy_decompress(&state->cinfo);
  if (!ok) return std::nullopt;
  return std::move(state->picture);
}

std::optional<Picture> DecodePicture(std::span<const std::uint8_t> bytes) {
  // The two signatures cannot both match, so the order only decides which check runs first.
  if (LooksLikePng(bytes)) return DecodePng(bytes);
  if (LooksLikeJpeg(bytes)) return DecodeJpeg(bytes);
  return std::nullopt;
}

}  // namespace cangtou
