#include "service/server/tests/page_cut.h"

#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou::poemsvc::testing {

TextArray CutLikeTheProgram(const Text& page) {
  TextArray pieces;
  if (ExtractBetweenAll(page, "commetcontentNew", "</div></li>", pieces) < 1) return {};
  Text poem = ReplaceMany(pieces[1], {}, {"'", ""}, {"<font color=red>", ""}, {"<b>", ""},
                          {"</b>", ""}, {"</font>", ""});
  poem = ReplaceMany(poem, {}, {">", ""}, {"<br/", ""});
  poem = ReplaceMany(poem, {}, {"，"_gbk, "，\r\n"_gbk}, {"。"_gbk, "。\r\n"_gbk});
  return SplitText(poem, "\r\n");
}

std::vector<std::string> CutLinesUtf8(const std::string& gbkPage) {
  std::vector<std::string> lines;
  for (const Text& line : CutLikeTheProgram(Text(gbkPage))) lines.push_back(GbkToUtf8String(line));
  return lines;
}

}  // namespace cangtou::poemsvc::testing
