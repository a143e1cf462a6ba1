// UTF-8 and UTF-32 at the service's edges (the composer speaks UTF-32, the
// JSON and the log UTF-8, the page GBK).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/core/utf8.h"  // the UTF-8 decoder and encoder

namespace cangtou::poemsvc {

// UTF-8 to GBK (GB18030 for characters GBK lacks), as Utf8ToGbk of text/codec.h
// gives it, invalid bytes becoming "?"; but each character of the basic plane
// is converted once per process and then looked up, which makes a page several
// times faster to encode than a pass through iconv.
std::string ToGbk(std::string_view utf8);
void AppendGbk(std::string& out, char32_t c);

// True when GBK has a two-byte code for c (a character of the basic plane that
// GBK holds, such as 张 or ，); false for ASCII and for what only GB18030 has.
bool HasTwoByteGbk(char32_t c);

}  // namespace cangtou::poemsvc
