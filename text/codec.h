// Conversion between the program's GBK texts and the encodings at its edges:
// UTF-8 (file names, the window, the service's JSON) and UTF-16 (the script
// escape). Everything goes through glibc iconv with GB18030, the superset of
// GBK: every character a user can type or a file name can hold has a GB18030
// form, so nothing is lost on the way in and out; text that is plain GBK
// converts to the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "text/types.h"

namespace cangtou {

// UTF-8 to GBK. Invalid UTF-8 bytes become "?"; never throws.
[[nodiscard]] Text Utf8ToGbk(std::string_view utf8);
// GBK to UTF-8. Bytes that are not valid GBK become U+FFFD; never throws.
[[nodiscard]] std::string GbkToUtf8String(const Text& gbk);
// GBK to UTF-16 code units (what a script engine would see); invalid bytes become U+FFFD.
std::u16string GbkToUtf16(const Text& gbk);
// UTF-16 to GBK; unpaired surrogates become "?".
[[nodiscard]] Text Utf16ToGbk(std::u16string_view utf16);

inline namespace literals {
// "姓名："_gbk: a UTF-8 source literal as a GBK Text.
inline Text operator""_gbk(const char* s, std::size_t n) { return Utf8ToGbk({s, n}); }
}  // namespace literals

}  // namespace cangtou
