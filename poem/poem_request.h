// The one request the program sends to the poem service per press of 生成.
#pragma once

#include <cstddef>

#include "text/types.h"

namespace cangtou {

// http://<host>/fasong.php?w=<ScriptEscape(name)>%20&num=7&type=1&yayuntype=3.
// host is a bare host or "host:port". An empty name gives w=%20&num=7...
[[nodiscard]] Text PoemRequestUrl(const Text& name, const Text& host);

// The seven request header lines, in the service's expected order, joined by
// CR LF without a final line break: Accept, Content-Type, Accept-Language,
// User-Agent, Host (= host, port included when given), Connection,
// Cache-Control.
[[nodiscard]] Text PoemRequestHeaderText(const Text& host);

// A poem page is a few KB; a larger body than this is no poem page.
inline constexpr std::size_t kMaxPoemPageBytes = std::size_t{16} << 20;

// Asks the service at host for an acrostic poem on name with one GET and
// returns the body as GBK text (up to its first zero byte). Blocks the calling
// thread (each time-out 15 s); every failure (host unreachable, time-out, a
// body over kMaxPoemPageBytes) gives "", an error status's body is returned
// like any other. The request also carries an empty Cookie header and a
// Referer of the URL. A failed request ("no poem service") and a page without
// the poem marker ("no poem") are each logged on standard error.
[[nodiscard]] Text FetchPoemPage(const Text& name, const Text& host);

}  // namespace cangtou
