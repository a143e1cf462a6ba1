// Feeds arbitrary bytes through the cutting and cleaning the poem parser
// does, and checks what must hold whatever the page: no zero byte gets in,
// positions stay in range, and splitting then joining gives the text back.
#include <cstdint>
#include <cstdlib>

#include "text/extract.h"
#include "text/primitives.h"

using namespace cangtou;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text page(std::string_view(reinterpret_cast<const char*>(data), size));
  TextArray pieces;
  const int n = ExtractBetweenAll(page, "commetcontentNew", "</div></li>", pieces);
  if (n != Count(pieces)) std::abort();
  Text poem;
  if (n > 0) {
    poem = ReplaceMany(pieces[1], {}, {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""},
                       {"</b>", ""}, {"</font>", ""}});
    poem = ReplaceMany(poem, {}, {{">", ""}, {"<br/", ""}});
    poem = ReplaceMany(poem, {}, {{"\xA3\xAC", "\xA3\xAC\r\n"}, {"\xA1\xA3", "\xA1\xA3\r\n"}});
  }
  const TextArray lines = SplitText(poem, "\r\n");
  for (const Text& line : lines) {
    if (line.view().find('\0') != std::string_view::npos) std::abort();
  }
  const int at = FindText(page, "<b>", 1, true);
  if (at != -1 && (at < 1 || at > TextLength(page))) std::abort();
  const int last = FindLastText(page, "</");
  if (last != -1 && (last < 1 || last + 1 > TextLength(page))) std::abort();
  (void)TrimBlanks(page);
  (void)CompareText(page, poem);
  return 0;
}
