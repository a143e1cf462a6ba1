// The poem lines of a page as the program cuts them (CutPoemLines), in UTF-8
// for readable assertions.
#pragma once

#include <string>
#include <vector>

namespace cangtou::poemsvc::testing {

[[nodiscard]] std::vector<std::string> CutLinesUtf8(const std::string& gbkPage);

}  // namespace cangtou::poemsvc::testing
