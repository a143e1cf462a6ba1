// Any request target, through the query decoding and the routes the server
// answers with: no crash, no sanitizer report, decoded values that are real
// characters, a known status, and every poem page one the program can cut
// into lines that end in its marks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/service/fake_poem.h"
#include "poem/poem_page.h"
#include "service/server/query.h"
#include "service/server/routes.h"
#include "text/codec.h"
#include "text/primitives.h"

namespace {

using namespace cangtou;
using namespace cangtou::poemsvc;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckQuery(std::string_view query) {
  for (const QueryParam& p : SplitQuery(query)) {
    const auto decoded = DecodeQueryValue(p.value);
    if (!decoded) continue;
    for (const char32_t c : *decoded) Check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
    for (const char32_t c : HanOnly(*decoded)) Check(IsGbkHan(c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks the route, the rest is the query.
  static constexpr std::string_view kPaths[] = {"/fasong.php?", "/api/poem?", "/", ""};
  const std::string_view path = size > 0 ? kPaths[data[0] % 4] : "";
  const std::string_view query = input.substr(size > 0 ? 1 : 0);
  CheckQuery(query);

  const std::string target = std::string(path) + std::string(query);
  const Reply reply = Respond("GET", target, fuzz::FakePoem);
  Check(reply.status == 200 || reply.status == 400 || reply.status == 404);
  Check(!reply.body.empty());
  if (path == "/fasong.php?" && reply.status != 404) {
    const TextArray lines = CutPoemLines(Text(reply.body));
    Check(Count(lines) >= 1);
    for (const Text& line : lines) {
      Check(line.str().ends_with("，"_gbk.str()) || line.str().ends_with("。"_gbk.str()));
    }
  }
  return 0;
}
