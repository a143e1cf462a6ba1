// Text routines of the HTTP request: header name capitalisation, the cut
// between two markers, and Base64.
#pragma once

#include "text/types.h"

namespace cangtou {

// Keeps the CR LF separated lines that hold a ":" and capitalises their
// names: the first byte and every byte after a "-" before the first ":" is
// upper-cased when it is an ASCII letter; the rest of the line stays.
// "content-type: text/plain\r\n\r\nbad" gives "Content-Type: text/plain";
// no line kept gives "".
[[nodiscard]] Text NormaliseHeaderNames(const Text& text);

// The text between the first startMarker and the first endMarker after it;
// "" when either is missing. "#引号" in a marker stands for a double quote.
// TextBetween("Set-Cookie: x=1;y", "Set-Cookie:", ";") gives " x=1".
[[nodiscard]] Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker);

// Base64 with the standard alphabet and "=" padding, no line breaks (RFC 4648
// section 4). "foobar" gives "Zm9vYmFy"; empty data gives "".
[[nodiscard]] Text Base64Encode(const Bytes& data);

}  // namespace cangtou
