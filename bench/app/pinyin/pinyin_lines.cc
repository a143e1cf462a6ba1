// Prints the poems the program shows for a list of names, each line with the
// readings 显示拼音 puts above its characters, through the program's own
// fetch, cut, notes and reading table. make_sheet.py turns this into a sheet
// for a reader who does not know where the readings came from.
// Usage: pinyin_lines HOST[:PORT] TABLE_DIR [OTHER_TABLE_DIR] < names
//   names: UTF-8, one per line; TABLE_DIR holds pinyin.txt and phrases.txt.
//        pinyin_lines - TABLE_DIR < lines
//   reads lines of verse themselves, without the service's readings (to try
//   the table on lines of one's choosing).
// Output, UTF-8, one line per poem line: name<TAB>line<TAB>syllables, one per
// character separated by spaces, "-" where a character has none.
// A second table directory after the first adds, as a fourth column, the
// same line read by that table with the same readings from the service: the
// poems differ from run to run, so two tables are compared on one run.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/logic/reading_table.h"
#include "poem/poem_notes.h"
#include "poem/poem_page.h"
#include "poem/poem_request.h"
#include "text/codec.h"
#include "text/environment.h"

namespace {

std::string FileText(const std::string& path) {
  const cangtou::Bytes bytes = cangtou::ReadWholeFile(cangtou::Utf8ToGbk(path));
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cangtou;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pinyin_lines HOST[:PORT] TABLE_DIR [OTHER_TABLE_DIR] < names\n");
    return 2;
  }
  const Text host = Utf8ToGbk(argv[1]);
  std::vector<ReadingTable> tables;
  for (int i = 2; i < argc; ++i) {
    const std::string dir = argv[i];
    tables.push_back(ReadingTable::Parse(FileText(dir + "/" + std::string(kReadingTableFile)),
                                         FileText(dir + "/" + std::string(kPhraseTableFile))));
    if (tables.back().size() == 0) {
      std::fprintf(stderr, "pinyin_lines: no reading table in %s\n", dir.c_str());
      return 1;
    }
  }
  const auto print = [&](const std::string& name, const Text& line,
                         const std::vector<Text>& given) {
    std::cout << name << '\t' << GbkToUtf8String(line);
    for (const ReadingTable& table : tables) {
      std::string syllables;
      for (const Text& reading : table.ReadingsOf(line, given)) {
        if (!syllables.empty()) syllables += ' ';
        syllables += reading.empty() ? std::string("-") : GbkToUtf8String(reading);
      }
      std::cout << '\t' << syllables;
    }
    std::cout << '\n';
  };
  std::string name;
  if (std::string(argv[1]) == "-") {
    while (std::getline(std::cin, name))
      if (!name.empty()) print("-", Utf8ToGbk(name), {});
    return 0;
  }
  int failed = 0;
  while (std::getline(std::cin, name)) {
    if (name.empty()) continue;
    const Text page = FetchPoemPage(Utf8ToGbk(name), host);
    const TextArray lines = CutPoemLines(page);
    const PoemNotes notes = ReadPoemNotes(page);
    if (lines.items().empty()) ++failed;
    for (std::size_t i = 0; i < lines.items().size(); ++i) {
      const Text& line = lines.items()[i];
      const std::vector<Text> given =
          i < notes.readings.size() ? notes.readings[i] : std::vector<Text>{};
      print(name, line, given);
    }
  }
  if (failed) std::fprintf(stderr, "pinyin_lines: %d names got no poem\n", failed);
  return failed ? 1 : 0;
}
