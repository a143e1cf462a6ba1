#include "poem/poem_page.h"

#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou {

TextArray CutPoemLines(const Text& page) {
  TextArray pieces;
  ExtractBetweenAll(page, "commetcontentNew", "</div></li>", pieces);

  Text poem;
  if (Count(pieces) >= 1) {
    // Three passes, in this order: the ">" pass must come after the markup
    // pass, and the "<br/" left behind only exists once ">" is gone.
    poem = ReplaceMany(
        pieces[1], {},
        {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""}, {"</b>", ""}, {"</font>", ""}});
    poem = ReplaceMany(poem, {}, {{">", ""}, {"<br/", ""}});
    poem = ReplaceMany(poem, {}, {{"，"_gbk, "，\r\n"_gbk}, {"。"_gbk, "。\r\n"_gbk}});
  }
  return SplitText(poem, "\r\n");
}

}  // namespace cangtou
