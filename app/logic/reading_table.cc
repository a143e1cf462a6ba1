/*
 * Builds and queries the reading table. Parse converts both UTF-8 files to GBK once and keeps the
 * phrase file's bytes in text_. Phrase records are offsets into text_, sorted by key for binary
 * search, and each character's bytes map to its reading. ReadingsOf cuts a text with Characters,
 * chooses a segmentation with Segment, a dynamic program over lookups through WordAt and PhraseOf,
 * and then fills each position from a phrase, a given reading, or the single-character table. The
 * views Characters returns point into the text passed in, so that text must outlive them.
 */
#include "app/logic/reading_table.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "text/codec.h"
#include "text/environment.h"

namespace cangtou {

std::vector<std::string_view> Characters(const Text& text) {
  std::vector<std::string_view> characters;
  const std::string_view s = text.view();
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // A byte of 0x81 or above with a byte after it starts a multi-byte character, and any other
    // byte stands alone. Example: "A" followed by 0xC4 0xE3 gives "A" and one two-byte character.
    if (byte(i) >= 0x81 && i + 1 < s.size()) {
      // GB18030's four-byte forms have a digit second.
      const bool four = byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 && i + 3 < s.size();
      n = four ? 4 : 2;
    }
    characters.push_back(s.substr(i, n));
    i += n;
  }
  return characters;
}

namespace {

// Splits on single spaces and drops empty pieces, so "hái  shì" gives two syllables.
std::vector<std::string_view> Syllables(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    // std::min turns npos (no space left) into the remaining length.
    const std::size_t space = std::min(s.find(' '), s.size());
    if (space > 0) out.push_back(s.substr(0, space));
    // Without std::min, the last piece (space == size) would remove one byte past the end.
    s.remove_prefix(std::min(space + 1, s.size()));
  }
  return out;
}

}  // namespace

ReadingTable ReadingTable::Parse(std::string_view utf8, std::string_view phrasesUtf8) {
  ReadingTable table;
  // Phrase records hold offsets rather than pointers, and KeyOf recomputes them from text_.data().
  // The table can therefore be returned, moved or copied, as long as text_ is not modified
  // afterwards.
  table.text_ = Utf8ToGbk(phrasesUtf8).str();
  const std::string_view p = table.text_;
  for (std::size_t at = 0; at < p.size();) {
    std::size_t end = p.find('\n', at);
    if (end == std::string_view::npos) end = p.size();
    std::string_view line = p.substr(at, end - at);
    const std::size_t lineStart = at;
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view key = line.substr(0, tab);
    std::string_view readings = line.substr(tab + 1);
    unsigned cost = kUnpricedPhrase;
    if (const std::size_t costTab = readings.find('\t'); costTab != std::string_view::npos) {
      const std::string_view field = readings.substr(costTab + 1);
      // from_chars leaves cost untouched when the field is not a number, so such a line also costs
      // kUnpricedPhrase.
      std::from_chars(field.data(), field.data() + field.size(), cost);  // else unpriced
      readings = readings.substr(0, costTab);
    }
    const std::size_t characters = Characters(Text(key)).size();
    // A phrase must span 2 to kLongestPhrase characters with exactly one syllable per character.
    // ReadingsOf relies on that count when it indexes syllables[k].
    if (characters < 2 || characters > kLongestPhrase || Syllables(readings).size() != characters)
      continue;
    // key is the line's offset in text_, keyLength is the tab's position within the line, and
    // readings starts just past the tab.
    table.phrases_.push_back({static_cast<std::uint32_t>(lineStart),
                              static_cast<std::uint32_t>(tab),
                              static_cast<std::uint32_t>(lineStart + tab + 1),
                              static_cast<std::uint32_t>(readings.size()), cost});
  }
  // Sorting by raw GBK bytes gives PhraseOf the order that lower_bound needs.
  std::sort(table.phrases_.begin(), table.phrases_.end(),
            [&](const Phrase& a, const Phrase& b) { return table.KeyOf(a) < table.KeyOf(b); });
  // One conversion for the whole file: GB18030 keeps every character and mark.
  const Text gbk = Utf8ToGbk(utf8);
  const std::string_view s = gbk.view();
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    if (end == std::string_view::npos) end = s.size();
    std::string_view line = s.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    // A character needs a non-empty reading after its tab. For a character listed twice, emplace
    // keeps the first line.
    if (tab == std::string_view::npos || tab == 0 || tab + 1 >= line.size()) continue;
    table.readings_.emplace(std::string(line.substr(0, tab)), Text(line.substr(tab + 1)));
  }
  return table;
}

ReadingTable ReadingTable::LoadBesideProgram() {
  const Bytes file = ReadWholeFile(DataDirectory() + "/" + Text(kReadingTableFile));
  const Bytes phrases = ReadWholeFile(DataDirectory() + "/" + Text(kPhraseTableFile));
  return Parse(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
               std::string_view(reinterpret_cast<const char*>(phrases.data()), phrases.size()));
}

const ReadingTable::Phrase* ReadingTable::PhraseOf(std::string_view key) const {
  const auto it =
      std::lower_bound(phrases_.begin(), phrases_.end(), key,
                       [&](const Phrase& p, std::string_view k) { return KeyOf(p) < k; });
  // lower_bound finds the first key not below key, and only an exact byte match counts.
  return it == phrases_.end() || KeyOf(*it) != key ? nullptr : &*it;
}

std::vector<std::string_view> ReadingTable::SyllablesOf(const Phrase& p) const {
  return Syllables(std::string_view(text_.data() + p.readings, p.readingsLength));
}

Text ReadingTable::Of(std::string_view character) const {
  const auto it = readings_.find(std::string(character));
  return it == readings_.end() ? Text() : it->second;
}

// Gives nullptr for a single character or an empty phrase list, so Segment treats single
// characters as pieces alone.
const ReadingTable::Phrase* ReadingTable::WordAt(const std::vector<std::string_view>& characters,
                                                 std::size_t from, std::size_t count) const {
  if (count < 2 || phrases_.empty()) return nullptr;
  // The characters are consecutive views of one text: their bytes run on.
  const char* first = characters[from].data();
  const std::string_view last = characters[from + count - 1];
  return PhraseOf(std::string_view(first, last.data() + last.size() - first));
}

std::vector<ReadingTable::Span> ReadingTable::Segment(
    const std::vector<std::string_view>& characters) const {
  const std::size_t size = characters.size();
  // A line of five or seven characters of verse pauses after its second and
  // fourth: where the next group begins (punctuation has no reading).
  std::vector<std::size_t> verse;
  // A verse character has at least two bytes and a known reading, so punctuation and ASCII do not
  // shift the pause positions.
  for (std::size_t i = 0; i < size; ++i)
    if (characters[i].size() >= 2 && !Of(characters[i]).empty()) verse.push_back(i);
  std::vector<std::size_t> pauses;
  if (verse.size() == 5 || verse.size() == 7) pauses.push_back(verse[2]);
  if (verse.size() == 7) pauses.push_back(verse[4]);
  const auto crossings = [&](std::size_t from, std::size_t to) {
    // A pause is crossed only if it falls strictly inside the piece. For a seven-character line
    // with pauses at 2 and 4, the piece [1, 3) crosses one, while [2, 4) crosses none.
    return static_cast<std::size_t>(std::count_if(
        pauses.begin(), pauses.end(), [&](std::size_t p) { return from < p && p < to; }));
  };
  // The best cut of the first i characters, compared in this order.
  struct Cut {
    std::size_t pieces = 0, crossings = 0, alone = 0, cost = 0, last = 0;
    auto Rank() const { return std::tie(pieces, crossings, alone, cost); }
  };
  // best[end] is the best cut of the first end characters, and best[0] is the empty cut. n == 1 is
  // always allowed, so every best[end] gets filled.
  std::vector<Cut> best(size + 1);
  for (std::size_t end = 1; end <= size; ++end) {
    bool found = false;
    // Longest last piece first: a tie keeps it (长 相望, not 长相 望).
    for (std::size_t n = std::min(kLongestPhrase, end); n >= 1; --n) {
      const Phrase* phrase = n >= 2 ? WordAt(characters, end - n, n) : nullptr;
      if (n >= 2 && !phrase) continue;
      const Cut& before = best[end - n];
      const Cut cut{before.pieces + 1, before.crossings + crossings(end - n, end),
                    before.alone + (n == 1 ? 1 : 0), before.cost + (phrase ? phrase->cost : 0), n};
      // The strict < keeps the earlier, longer last piece when Rank ties, because n counts down.
      if (!found || cut.Rank() < best[end].Rank()) best[end] = cut;
      found = true;
    }
  }
  std::vector<Span> spans;
  // Walks back from the end through each cut's last piece, then reverses the spans into text
  // order.
  for (std::size_t end = size; end > 0; end -= best[end].last)
    spans.push_back({end - best[end].last, best[end].last});
  std::reverse(spans.begin(), spans.end());
  return spans;
}

std::vector<Text> ReadingTable::ReadingsOf(const Text& text, const std::vector<Text>& given) const {
  std::vector<std::string_view> characters = Characters(text);
  // Truncates the text, so the result never has more than kMostReadCharacters entries, even for a
  // longer text.
  if (characters.size() > kMostReadCharacters) characters.resize(kMostReadCharacters);
  // What the words read, position by position ("" where none does).
  std::vector<std::string_view> fromWords(characters.size());
  for (const Span& span : Segment(characters)) {
    if (const Phrase* phrase = WordAt(characters, span.start, span.length)) {
      const std::vector<std::string_view> syllables = SyllablesOf(*phrase);
      for (std::size_t k = 0; k < span.length; ++k)
        if (syllables[k] != "-") fromWords[span.start + k] = syllables[k];
    }
  }
  std::vector<Text> readings;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (!fromWords[i].empty()) {
      readings.push_back(Text(fromWords[i]));
    } else if (i < given.size() && !given[i].empty()) {
      readings.push_back(given[i]);
    } else {
      // Single-byte characters are not looked up and read "".
      readings.push_back(characters[i].size() >= 2 ? Of(characters[i]) : Text());
    }
  }
  return readings;
}

}  // namespace cangtou
