// Cookie text: name=value pairs joined by "; ", kept by a caller as a jar
// across requests.
#pragma once

#include <vector>

#include "net/http_call.h"
#include "text/types.h"

namespace cangtou {

// The received pairs first, in order, then every held pair whose name was not
// received (only the first held pair of a name); pairs ending in "=deleted"
// are left out and exact repeats dropped. Names compare with their case.
// MergeCookies("a=1; b=2", "b=deleted") gives "a=1";
// MergeCookies("a=1; b=2", "a=3") gives "a=3; b=2".
// Costs a hash lookup per pair, so thousands of pairs stay cheap.
[[nodiscard]] Text MergeCookies(const Text& held, const Text& received);

// The trimmed text before the first "=", or the whole pair trimmed when it has
// none: " a =1" gives "a", "secure" gives "secure".
[[nodiscard]] Text CookieName(const Text& pair);

// The pieces of text split on separator, each only the first time it occurs,
// joined by separator again. "a; b; a" with "; " gives "a; b"; "" gives "".
[[nodiscard]] Text RemoveDuplicatePieces(const Text& text, const Text& separator);

// The pair of every header named exactly "Set-Cookie", in order, without its
// attributes and trimmed: "a=1; path=/" gives "a=1", "b=2" gives "b=2". A
// value without ";" loses every "Set-Cookie:" in it, in any case.
[[nodiscard]] std::vector<Text> SetCookiePairs(const HttpHeaders& headers);

}  // namespace cangtou
