// Whether neighbouring lines of a poem stand one after the other in one real
// poem, read from the index's run tables alone: the measure does not take
// the composer's word (PoemLine::run) for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cangtou::poemsvc {

class VerseIndex;

// Looks lines up by their text. A character matches a filed one when it is
// that character (乾 in 乾坤, which GBK holds as itself) or one of the forms
// a typed character is looked up by (張 for 张, 於 for 于).
class RunFinder {
 public:
  explicit RunFinder(const VerseIndex& index);

  // The run poems (VerseIndex::RunPoemAt numbers) in which `lines` (two or
  // more, of lineLength characters) stand at consecutive places, in this
  // order; empty when none. A line with a character put in, or cut from a
  // longer line, stands in none.
  [[nodiscard]] std::vector<std::uint32_t> PoemsHolding(
      int lineLength, std::span<const std::u32string> lines) const;
  [[nodiscard]] bool StandInOrder(int lineLength, std::span<const std::u32string> lines) const {
    return !PoemsHolding(lineLength, lines).empty();
  }

  // A line's GBK codes as the index files its text: each character's own
  // code, else the form it is looked up by (0 when none).
  [[nodiscard]] std::vector<std::uint16_t> FiledCodes(std::u32string_view line) const;

 private:
  // The GBK codes a character of a line's text may be filed as.
  std::vector<std::uint16_t> CodesOf(char32_t c) const;

  const VerseIndex* index_;
  std::vector<std::uint16_t> gbkOf_;  // per BMP code point, its own GBK code (0: none)
};

}  // namespace cangtou::poemsvc
