// ASCII on bytes: letter case, blanks and the 7-bit test, for text that is
// bytes rather than a GBK Text (HTTP names and values, URL parts, UTF-8 file
// names). Not for GBK texts: a character's second byte may be an ASCII
// letter there, and the Text primitives (ToUpperAscii, TrimBlanks) step by
// characters instead.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace cangtou {

// c in lower (upper) case when it is an ASCII letter; any other byte,
// 0x80 and above included, as it is. Example: 'Q' -> 'q', 'É''s bytes stay.
constexpr char ToLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// s with its ASCII letters in lower case. Example: "Content-Type" -> "content-type".
[[nodiscard]] std::string ToLowerAscii(std::string_view s);

// Whether a and b are the same bytes once ASCII letters are lower-cased.
// Example: ("Chunked", "chunked") -> true, ("chunked", "chunked ") -> false.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToLowerAscii(x) == ToLowerAscii(y);
         });
}

// s without the bytes of blanks at either end; by default space and tab, the
// white space HTTP allows around a value. Example: " \tgzip, br \t" -> "gzip, br";
// a string of blanks alone gives "".
constexpr std::string_view TrimAscii(std::string_view s, std::string_view blanks = " \t") {
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Whether every byte of s is below 0x80 (true for "").
constexpr bool IsAscii(std::string_view s) {
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace cangtou
