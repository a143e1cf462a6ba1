/*
 * Builds a poem that is easy to predict from fixed filler characters, so route tests can check
 * rendering without the real composer.
 */
#include "service/server/tests/fake_composer.h"

#include <algorithm>

namespace cangtou::poemsvc::testing {

Poem FakePoem(const PoemRequest& request) {
  const std::u32string filler = U"春风明月照江山";
  const int n = request.lineLength;
  // The name's character goes first for head and last for tail; otherwise it sits at n / 2, which
  // is index 3 of a seven-character line and index 2 of a five-character line.
  const int at = request.placement == Placement::kHead   ? 0
                 : request.placement == Placement::kTail ? n - 1
                                                         : n / 2;
  Poem poem;
  const std::size_t count = std::max<std::size_t>(request.name.size(), 4);
  for (std::size_t i = 0; i < count; ++i) {
    PoemLine line;
    // The filler has seven characters, so this takes the first five or all seven.
    line.text = filler.substr(0, static_cast<std::size_t>(n));
    if (i < request.name.size()) {
      line.text[static_cast<std::size_t>(at)] = request.name[i];
      line.highlight = at;
    }
    line.author = "李白";
    line.dynasty = "唐";
    line.title = "测试之" + std::to_string(i + 1);
    line.adapted = i == 2;
    poem.lines.push_back(line);
  }
  poem.rhymeGroup = "十三寒";
  return poem;
}

}  // namespace cangtou::poemsvc::testing
