#include "app/logic/reading_table.h"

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

ReadingTable ReadingTable::Parse(std::string_view utf8) {
  ReadingTable table;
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
  const Bytes file = ReadWholeFile(RunDirectory() + "/" + Text(kReadingTableFile));
  return Parse(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

Text ReadingTable::Of(std::string_view character) const {
  const auto it = readings_.find(std::string(character));
  return it == readings_.end() ? Text() : it->second;
}

std::vector<Text> ReadingTable::ReadingsOf(const Text& text, const std::vector<Text>& given) const {
  std::vector<Text> readings;
  for (std::string_view character : Characters(text)) {
    if (readings.size() == kMostReadCharacters) break;
    const std::size_t i = readings.size();
    if (i < given.size() && !given[i].empty()) {
      readings.push_back(given[i]);
    } else {
      readings.push_back(character.size() >= 2 ? Of(character) : Text());
    }
  }
  return readings;
}

}  // namespace cangtou
