/*
 * Encodes code points to UTF-8, and decodes UTF-8 through a single checked routine, DecodeUtf8At,
 * which both FromUtf8 and FromUtf8Lenient step through. The strict decoder gives up at the first
 * invalid sequence; the lenient one substitutes U+FFFD and moves on by one byte.
 */
#include "service/core/utf8.h"

namespace cangtou::poemsvc {

void AppendUtf8(std::string& out, char32_t c) {
  // Invalid values are replaced before encoding, so every sequence written is valid UTF-8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes for the rest of the BMP, e.g. 0x5F20 gives E5 BC A0.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  // Three bytes per code point covers CJK text. Four-byte code points only make the string grow
  // past the reserve.
  out.reserve(s.size() * 3);
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

Utf8Sequence DecodeUtf8At(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  // This is checked before any continuation byte is read, so a sequence cut off by the end of s is
  // rejected and never read past.
  if (i + len > s.size()) return {0, 0};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  // min rejects overlong forms, e.g. C0 80 decodes to 0, which is below 0x80.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, len};
}

std::optional<std::u32string> FromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = DecodeUtf8At(s, i);
    if (len == 0) return std::nullopt;
    out += c;
    i += len;
  }
  return out;
}

std::u32string FromUtf8Lenient(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = DecodeUtf8At(s, i);
    out += len == 0 ? kReplacementCharacter : c;
    // Moving one byte on failure lets the next byte start a sequence of its own. A three-byte
    // sequence cut to two bytes therefore gives two U+FFFD.
    i += len == 0 ? 1 : len;
  }
  return out;
}

}  // namespace cangtou::poemsvc
