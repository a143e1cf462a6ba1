// UTF-8 and code points, for the service's texts (corpus, credits, JSON,
// logs): the one checked decoder, and the encoder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cangtou::poemsvc {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
[[nodiscard]] std::string ToUtf8(std::u32string_view s);

// The code point of the sequence starting at s[i] and its length in bytes;
// length 0 when the bytes there are not valid UTF-8 (a bad lead or
// continuation byte, a cut sequence, an overlong form, a surrogate, or a value
// above U+10FFFF). i must be below s.size().
struct Utf8Sequence {
  char32_t codePoint;
  std::size_t length;
};
[[nodiscard]] Utf8Sequence DecodeUtf8At(std::string_view s, std::size_t i);

// Strict: nullopt for any invalid sequence. "" gives "".
[[nodiscard]] std::optional<std::u32string> FromUtf8(std::string_view s);

// Lenient: each byte that starts no valid sequence becomes U+FFFD.
[[nodiscard]] std::u32string FromUtf8Lenient(std::string_view s);

}  // namespace cangtou::poemsvc
