// What the service answers to one request: the three routes, their errors and
// the methods allowed. Independent of the HTTP machinery so it can be tested
// as a plain function.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "service/core/compose.h"
#include "service/server/request_words.h"

namespace cangtou::poemsvc {

struct Reply {
  int status = 200;
  std::string contentType;  // with its charset
  std::string body;         // GBK for pages, UTF-8 for JSON
  std::string allow;        // the Allow header of a 405, else empty
};

// Makes the poem for a checked request; the server passes ComposePoem on its
// index, tests a hand-made poem. May throw: the route answers 500 then.
using Composer = std::function<Poem(const PoemRequest&)>;

// Answers method and request target (path and query, e.g.
// "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3"):
//   /            the form page;
//   /fasong.php  w, num (5|7), type (1|2|3), yayuntype (1|2|3), optional seed:
//                the poem page (without a seed, one is drawn, so the page's
//                JSON link gives the same poem); a name without Han characters or with more than
//                16 gets a page whose poem element holds one polite line (200);
//                a missing or bad parameter or a malformed escape gets such a
//                page saying what is wrong, with status 400;
//   /api/poem    name, optional num (7), type (head|tail|middle or 1|2|3, head),
//                rhyme (none|even|quatrain or 1|2|3, quatrain), seed: JSON, and
//                {"error":…,"message":…} with 400 for anything wrong.
// GET and HEAD are answered alike (the caller drops a HEAD's body); other
// methods get 405 on these paths, any other path 404.
Reply Respond(std::string_view method, std::string_view target, const Composer& compose);

// The answer to a request the server could not read (400, 413, 414, 431) or
// failed on (500): on /api/poem and /api/source the JSON
// {"error":code,"message":…} a client of them always gets, on any other path
// the GBK status page. target: as much
// of the request target as arrived, "" when none did. Example:
//   RespondToFault("/api/poem?name=…", 431, "headers-too-large", "请求头太大。")
Reply RespondToFault(std::string_view target, int status, std::string_view code,
                     std::string_view utf8Message);

// A request target in origin form: a proxy may send the absolute form
// ("http://host/api/poem?x" gives "/api/poem?x"; "http://host" gives "/").
std::string_view OriginForm(std::string_view target);

}  // namespace cangtou::poemsvc
