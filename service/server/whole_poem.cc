/*
 * Rebuilds a source poem's text from the index. WholePoemOf turns the 1-based number into an index
 * position, takes its attribution and gathers lines through LineText, which decodes each stored
 * GBK code to UTF-32.
 */
#include "service/server/whole_poem.h"

#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

std::u32string LineText(const VerseIndex& index, int lineLength, std::uint32_t line) {
  // Seven slots suffice since lines are 5 or 7 characters long.
  std::uint16_t buffer[7];
  std::u32string text;
  for (std::uint16_t gbk : index.LineCodes(lineLength, line, buffer)) text += index.ToUnicode(gbk);
  return text;
}

}  // namespace

std::optional<WholePoem> WholePoemOf(const VerseIndex& index, std::uint32_t number) {
  if (number == 0 || number > index.poemCount()) return std::nullopt;
  const std::uint32_t poem = number - 1;
  const VerseIndex::Attribution credit = index.PoemAttribution(poem);
  WholePoem whole{.poem = number,
                  .author = std::string(credit.author),
                  .dynasty = std::string(credit.dynasty),
                  .title = std::string(credit.title),
                  .lines = {}};
  // A run poem found for length 5 wins and returns at once; length 7 is tried only when 5 has
  // none.
  for (const int length : {5, 7}) {
    const auto run = index.RunPoemOfRecord(length, poem);
    if (!run) continue;
    const VerseIndex::RunPoem r = index.RunPoemAt(length, *run);
    for (std::uint32_t place = r.first; place < r.first + r.count; ++place)
      whole.lines.push_back(LineText(index, length, index.RunLine(length, place)));
    return whole;
  }
  // Without a run poem, the 5-character lines come before the 7-character ones.
  for (const int length : {5, 7}) {
    const auto [from, to] = index.LinesOfPoem(length, poem);
    for (std::uint32_t line = from; line < to; ++line)
      whole.lines.push_back(LineText(index, length, line));
  }
  return whole;
}

}  // namespace cangtou::poemsvc
