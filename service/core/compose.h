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

// A theme's characters beyond this many are not read.
inline constexpr std::size_t kThemeLength = 8;

struct PoemRequest {
  std::u32string name;  // Han characters only, as typed (traditional or simplified)
  int lineLength = 7;   // 5 or 7
  Placement placement = Placement::kHead;
  RhymeScheme rhyme = RhymeScheme::kQuatrain;
  std::optional<std::uint64_t> seed;  // given: the same request gives the same poem
  std::u32string theme;  // optional: a word or a few characters (秋月, 送别) the lines lean toward
};

// Where a line came from, in the order the composer tries them for a name's
// character: a real line with the character in place; a real line with
// another form of it (traditional, simplified or variant; the name's form is
// shown); for 5-character lines, the last five characters of a real
// 7-character line (the cut falls at its caesura, so the rest is a line of
// real verse); last, a real line with the character put in place.
enum class LineSource { kVerbatim, kVariant, kTrimmed, kAdapted };

struct PoemLine {
  std::u32string text;   // the line's characters, no punctuation
  int highlight = -1;    // 0-based index in text of the name's character, -1 for a completing line
  std::string author;    // UTF-8
  std::string dynasty;   // UTF-8, e.g. 唐 or 宋
  std::string title;     // UTF-8
  bool adapted = false;  // the line was adapted from a real one (the character put in place)
  LineSource source = LineSource::kVerbatim;
  // The source poem's number: 1 + its place among the index's poems
  // (VerseIndex::PoemAttribution), whose whole text the service gives at
  // /source; -1 when not known. Numbered from 1 so that no reader mistakes
  // the first poem for "none".
  std::int64_t poem = -1;
  int run = -1;  // index into Poem::runs when the line is part of a run
};

// Consecutive lines of the poem that stand one after the other in one real
// poem: credited once, as that poem's lines from..from+count-1.
struct PoemRun {
  int first = 0;                       // 0-based index of its first line in Poem::lines
  int count = 0;                       // two or more
  int from = 1;                        // 1-based number of its first line in the source poem
  std::int64_t poem = -1;              // as PoemLine::poem
  std::string author, dynasty, title;  // UTF-8
};

struct Poem {
  std::vector<PoemLine> lines;  // one per name character, at least four
  std::string rhymeGroup;       // UTF-8 name of the rhyme group used, "" when none
  std::vector<PoemRun> runs;    // in line order, never overlapping
};

// Rhyme, for any number of lines (the regulated-verse pattern, one rhyme
// throughout): kQuatrain rhymes line 1 and every even line on a level tone
// and ends the other odd lines on an oblique tone (four lines: 1, 2, 4 rhyme,
// 3 oblique); kEven rhymes the even lines on a level tone only. The rhyme
// class is the one most of the name's rhyming lines can take; with the
// name's characters at the tail they fix their own line ends, so the rhyme
// holds only as far as the name allows. No rhyme character comes twice.
//
// Tones across lines (kEven and kQuatrain): the 2nd characters of lines 1
// and 2 differ, of 2 and 3 agree, of 3 and 4 differ, and so on (粘对), each
// line alternating on its 2nd, 4th (and 6th) characters; the poem starts
// level or oblique by what the name's characters can take. A line keeps,
// in this order, its character, its end (rhyme and tone), a real line of
// the character's own, the tone pattern: a line that would break the rhyme
// gives way to one with the character put in. A quatrain's first line may
// instead end oblique without rhyming (首句仄收), which a real line of the
// character's own does before any fallback.
//
// The name is spelt as typed where the character is a standard one (於
// stays 於 though its lines are filed under 于); other forms show as the
// one the lines are filed under (張 as 张).
//
// Meaning: the rarest of the name's characters chooses first; every later
// line leans toward the lines already chosen (and the theme, when given),
// by topic and then by the character vectors of the index, and away from
// a season they do not name (春 beside 霜). No two lines
// share three characters beyond the name's; lines with every character in
// GB2312 come first.
//
// Never fails for a valid request (1..16 Han characters, length 5 or 7):
// every character gets a line, verbatim or by the documented fallbacks.
Poem ComposePoem(const VerseIndex& index, const PoemRequest& request);

}  // namespace cangtou::poemsvc
