// How a line's source is shown to a reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cangtou::poemsvc {

// Titles longer than this many characters are cut on the page and in the
// terminal (JSON keeps them whole): some Song titles run to a paragraph.
inline constexpr std::size_t kShownTitleLength = 24;

// A UTF-8 title as shown: the first kShownTitleLength - 1 characters and
// "…" when it is longer, else unchanged.
[[nodiscard]] std::string ShownTitle(std::string_view utf8);

// A source as the page, the terminal and the program show it, in UTF-8:
// "李白〔唐〕《静夜思》" (dynasty and title left out when empty, the title cut
// by ShownTitle), "出处不详" when neither author nor title is known.
[[nodiscard]] std::string SourceCredit(std::string_view author, std::string_view dynasty,
                                       std::string_view title);

// The label of count display lines from first (0-based, as PoemRun::first),
// counted from 1 in Chinese numerals: RunLabel(1, 3) is "二至四句",
// RunLabel(2, 2) "三、四句", RunLabel(4, 1) "五句". Lines up to 99.
[[nodiscard]] std::string RunLabel(int first, int count);

}  // namespace cangtou::poemsvc
