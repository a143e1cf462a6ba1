#include "app/logic/reading_table.h"

#include <algorithm>

#include "text/codec.h"
#include "text/environment.h"

namespace cangtou {

std::vector<std::string_view> Characters(const Text& text) {
  std::vector<std::string_view> characters;
  const std::string_view s = text.view();
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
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

std::vector<std::string_view> Syllables(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    const std::size_t space = std::min(s.find(' '), s.size());
    if (space > 0) out.push_back(s.substr(0, space));
    s.remove_prefix(std::min(space + 1, s.size()));
  }
  return out;
}

}  // namespace

ReadingTable ReadingTable::Parse(std::string_view utf8, std::string_view phrasesUtf8) {
  ReadingTable table;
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
    const std::string_view key = line.substr(0, tab), readings = line.substr(tab + 1);
    const std::size_t characters = Characters(Text(key)).size();
    if (characters < 2 || characters > kLongestPhrase || Syllables(readings).size() != characters)
      continue;
    table.phrases_.push_back({static_cast<std::uint32_t>(lineStart),
                              static_cast<std::uint32_t>(tab),
                              static_cast<std::uint32_t>(lineStart + tab + 1),
                              static_cast<std::uint32_t>(readings.size())});
  }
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

std::optional<std::vector<std::string_view>> ReadingTable::PhraseReadings(
    std::string_view key) const {
  const auto it =
      std::lower_bound(phrases_.begin(), phrases_.end(), key,
                       [&](const Phrase& p, std::string_view k) { return KeyOf(p) < k; });
  if (it == phrases_.end() || KeyOf(*it) != key) return std::nullopt;
  return Syllables(std::string_view(text_.data() + it->readings, it->readingsLength));
}

Text ReadingTable::Of(std::string_view character) const {
  const auto it = readings_.find(std::string(character));
  return it == readings_.end() ? Text() : it->second;
}

std::optional<std::vector<std::string_view>> ReadingTable::WordAt(
    const std::vector<std::string_view>& characters, std::size_t from, std::size_t count) const {
  if (count < 2 || phrases_.empty()) return std::nullopt;
  // The characters are consecutive views of one text: their bytes run on.
  const char* first = characters[from].data();
  const std::string_view last = characters[from + count - 1];
  return PhraseReadings(std::string_view(first, last.data() + last.size() - first));
}

std::vector<ReadingTable::Span> ReadingTable::Segment(
    const std::vector<std::string_view>& characters, bool backward) const {
  std::vector<Span> spans;
  const std::size_t size = characters.size();
  for (std::size_t done = 0; done < size;) {
    std::size_t taken = 1;
    for (std::size_t n = std::min(kLongestPhrase, size - done); n >= 2; --n) {
      if (WordAt(characters, backward ? size - done - n : done, n)) {
        taken = n;
        break;
      }
    }
    spans.push_back({backward ? size - done - taken : done, taken});
    done += taken;
  }
  return spans;
}

std::vector<Text> ReadingTable::ReadingsOf(const Text& text, const std::vector<Text>& given) const {
  std::vector<std::string_view> characters = Characters(text);
  if (characters.size() > kMostReadCharacters) characters.resize(kMostReadCharacters);
  // Longest words first, from the start and from the end; where the two cut
  // the text differently, the cut into fewer pieces wins, then the one with
  // fewer characters alone, then the one from the end (长相望 reads 长 相望,
  // not 长相 望).
  const std::vector<Span> forward = Segment(characters, false);
  const std::vector<Span> backward = Segment(characters, true);
  const auto alone = [](const std::vector<Span>& spans) {
    return std::count_if(spans.begin(), spans.end(), [](const Span& s) { return s.length == 1; });
  };
  const bool takeForward =
      forward.size() != backward.size() ? forward.size() < backward.size()
                                        : alone(forward) < alone(backward);
  // What the words read, position by position ("" where none does).
  std::vector<std::string_view> fromWords(characters.size());
  for (const Span& span : takeForward ? forward : backward) {
    if (const auto syllables = WordAt(characters, span.start, span.length))
      for (std::size_t k = 0; k < span.length; ++k)
        if ((*syllables)[k] != "-") fromWords[span.start + k] = (*syllables)[k];
  }
  std::vector<Text> readings;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (!fromWords[i].empty()) {
      readings.push_back(Text(fromWords[i]));
    } else if (i < given.size() && !given[i].empty()) {
      readings.push_back(given[i]);
    } else {
      readings.push_back(characters[i].size() >= 2 ? Of(characters[i]) : Text());
    }
  }
  return readings;
}

}  // namespace cangtou
