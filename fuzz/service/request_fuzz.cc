// Any request target, through the routes the server answers with: no crash,
// no sanitizer report, a known status, and every poem page one the program can
// cut into lines that end in its marks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "service/server/routes.h"
#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace {

using namespace cangtou;
using namespace cangtou::poemsvc;

// A poem of the right shape without an index: the name's characters at the asked place.
Poem Compose(const PoemRequest& r) {
  Poem poem;
  const std::size_t count = r.name.size() < 4 ? 4 : r.name.size();
  for (std::size_t i = 0; i < count; ++i) {
    PoemLine line{
        std::u32string(static_cast<std::size_t>(r.lineLength), U'春'), -1, "某", "唐", "某", false};
    if (i < r.name.size()) {
      line.highlight = r.placement == Placement::kHead ? 0 : r.lineLength - 1;
      line.text[static_cast<std::size_t>(line.highlight)] = r.name[i];
    }
    poem.lines.push_back(line);
  }
  return poem;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks the route, the rest is the query.
  static constexpr std::string_view kPaths[] = {"/fasong.php?", "/api/poem?", "/", ""};
  const std::string_view path = size > 0 ? kPaths[data[0] % 4] : "";
  const std::string target = std::string(path) + std::string(input.substr(size > 0 ? 1 : 0));
  const Reply reply = Respond("GET", target, Compose);
  Check(reply.status == 200 || reply.status == 400 || reply.status == 404);
  Check(!reply.body.empty());
  if (path == "/fasong.php?" && reply.status != 404) {
    TextArray pieces;
    Check(ExtractBetweenAll(Text(reply.body), "commetcontentNew", "</div></li>", pieces) >= 1);
    Text poem = ReplaceMany(pieces[1], {}, {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""},
                            {"</b>", ""}, {"</font>", ""}});
    poem = ReplaceMany(poem, {}, {{">", ""}, {"<br/", ""}});
    poem = ReplaceMany(poem, {}, {{"，"_gbk, "，\r\n"_gbk}, {"。"_gbk, "。\r\n"_gbk}});
    const TextArray lines = SplitText(poem, "\r\n");
    Check(Count(lines) >= 1);
    for (const Text& line : lines) {
      Check(line.str().ends_with("，"_gbk.str()) || line.str().ends_with("。"_gbk.str()));
    }
  }
  return 0;
}
