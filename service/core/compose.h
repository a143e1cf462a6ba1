// Composing an acrostic poem from the verse index: one real line of classical
// verse per character of the name, the character at the asked place, rhymed
// as asked, each line credited to its poet and poem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cangtou::poemsvc {

class VerseIndex;  // verse_index.h

enum class Placement { kHead = 1, kTail = 2, kMiddle = 3 };      // the request's type
enum class RhymeScheme { kNone = 1, kEven = 2, kQuatrain = 3 };  // the request's yayuntype

struct PoemRequest {
  std::u32string name;  // Han characters only, as typed (traditional or simplified)
  int lineLength = 7;   // 5 or 7
  Placement placement = Placement::kHead;
  RhymeScheme rhyme = RhymeScheme::kQuatrain;
  std::optional<std::uint64_t> seed;  // given: the same request gives the same poem
};

struct PoemLine {
  std::u32string text;   // the line's characters, no punctuation
  int highlight = -1;    // 0-based index in text of the name's character, -1 for a completing line
  std::string author;    // UTF-8
  std::string dynasty;   // UTF-8, e.g. 唐 or 宋
  std::string title;     // UTF-8
  bool adapted = false;  // the line was adapted from a real one (the character put in place)
};

struct Poem {
  std::vector<PoemLine> lines;  // one per name character, at least four
  std::string rhymeGroup;       // UTF-8 name of the rhyme group used, "" when none
};

// Never fails for a valid request (1..16 Han characters, length 5 or 7):
// every character gets a line, verbatim or by the documented fallbacks.
Poem ComposePoem(const VerseIndex& index, const PoemRequest& request);

}  // namespace cangtou::poemsvc
