#include "poem/poem_page.h"

#include <optional>

#include "text/codec.h"
#include "text/extract.h"
#include "text/primitives.h"

namespace cangtou {

TextArray CutPoemLines(const Text& page) {
  // Only the first poem element counts. Taking it alone keeps the cut linear
  // in the page: a page of many start markers and one end would give pieces
  // that add up to the square of its size.
  const std::optional<Text> element = ExtractFirstBetween(page, "commetcontentNew", "</div></li>");

  Text poem;
  if (element) {
    // Three passes, in this order: the ">" pass must come after the markup
    // pass, and the "<br/" left behind only exists once ">" is gone.
    poem = ReplaceMany(
        *element, {},
        {{"'", ""}, {"<font color=red>", ""}, {"<b>", ""}, {"</b>", ""}, {"</font>", ""}});
    poem = ReplaceMany(poem, {}, {{">", ""}, {"<br/", ""}});
    poem = ReplaceMany(poem, {}, {{"，"_gbk, "，\r\n"_gbk}, {"。"_gbk, "。\r\n"_gbk}});
  }
  return SplitText(poem, "\r\n");
}

}  // namespace cangtou
