// Turning the poem service's page into display lines.
#pragma once

#include "text/types.h"

namespace cangtou {

// Cuts the first stretch between "commetcontentNew" and "</div></li>" (exact
// case) out of page, removes apostrophes, the highlighting markup (<font
// color=red>, <b>, </b>, </font>, in either case), every ">" and "<br/", and
// splits after each "，" and "。". A final "。" adds no empty line; a CR LF of
// the page's own right after a mark gives an empty line. No marker, or no end
// after it: no lines.
// Example: "…commetcontentNew'>床前，<br/>疑是。</div></li>" -> {"床前，", "疑是。"}.
TextArray CutPoemLines(const Text& page);

}  // namespace cangtou
