// The program's own steps for cutting the poem out of a page, so tests check
// pages the way the program reads them.
#pragma once

#include <string>
#include <vector>

#include "text/types.h"

namespace cangtou::poemsvc::testing {

// The first stretch between "commetcontentNew" and "</div></li>", cleaned by
// the three replacement passes and split at CR LF; GBK lines.
TextArray CutLikeTheProgram(const Text& page);

// The same lines in UTF-8, for readable assertions.
std::vector<std::string> CutLinesUtf8(const std::string& gbkPage);

}  // namespace cangtou::poemsvc::testing
