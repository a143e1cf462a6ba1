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

}  // namespace cangtou::poemsvc
