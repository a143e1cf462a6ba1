/*
 * Builds a poem of filler lines, each lineLength copies of one character, with at least four lines
 * or one per name character if the name is longer. Line i for i below the name's size puts the
 * name's i-th character at index 0 for kHead, or at lineLength - 1 for any other placement (so 6
 * for a 7-character line). Other lines keep highlight -1.
 */
#include "fuzz/service/fake_poem.h"

namespace cangtou::fuzz {

poemsvc::Poem FakePoem(const poemsvc::PoemRequest& r) {
  poemsvc::Poem poem;
  const std::size_t count = r.name.size() < 4 ? 4 : r.name.size();
  for (std::size_t i = 0; i < count; ++i) {
    poemsvc::PoemLine line{
        std::u32string(static_cast<std::size_t>(r.lineLength), U'春'), -1, "某", "唐", "某", false};
    if (i < r.name.size()) {
      line.highlight = r.placement == poemsvc::Placement::kHead ? 0 : r.lineLength - 1;
      line.text[static_cast<std::size_t>(line.highlight)] = r.name[i];
    }
    poem.lines.push_back(line);
  }
  return poem;
}

}  // namespace cangtou::fuzz
