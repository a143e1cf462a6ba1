// The one request the program sends to the poem service per press of 生成.
#pragma once

#include <cstddef>

#include "text/types.h"

namespace cangtou {

// What the person may choose of the poem; the defaults are the program's
// own request.
struct PoemChoices {
  int num = 7;    // characters per line: 5 or 7
  int type = 1;   // where the name stands: 1 head, 2 end, 3 middle
  int rhyme = 3;  // yayuntype: 1 none, 2 even lines, 3 lines 1, 2 and 4
  Text theme;     // "" for none
  friend bool operator==(const PoemChoices&, const PoemChoices&) = default;
};

// http://<host>/fasong.php?w=<ScriptEscape(name)>%20&num=7&type=1&yayuntype=3,
// the three numbers those of choices, and &theme=<ScriptEscape(theme)> after
// them when a theme is chosen. host is a bare host or "host:port". An empty
// name gives w=%20&num=7...
[[nodiscard]] Text PoemRequestUrl(const Text& name, const Text& host,
                                  const PoemChoices& choices = {});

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
[[nodiscard]] Text FetchPoemPage(const Text& name, const Text& host,
                                 const PoemChoices& choices = {});

}  // namespace cangtou
