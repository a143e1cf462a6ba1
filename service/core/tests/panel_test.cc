/*
 * Checks the panel tool end to end on the fixture index. MakePanel draws the poems and WritePanel
 * writes sheet.txt and key.txt into a directory. The test parses both files back: ParseSheet
 * splits the sheet into a header and numbered poems, and ParseKey reads the tab-separated key. It
 * then checks that the two agree poem by poem, that the sheet reveals no source, credit or name,
 * and that counts per source and theme match the options. Further tests cover seeding and failure
 * on too large a count.
 */
#include "service/core/tools/panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "service/core/tests/test_util.h"
#include "service/core/tools/run_joins.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace cangtou::poemsvc {
namespace {

using testing::Fixture;
using testing::Utf8;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AllDigits(const std::string& s) {
  // An empty row is not all digits, so blank rows can never become poem numbers.
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The sheet as a reader has it: its header, then per number the lines.
struct Sheet {
  std::string header;
  std::map<int, std::vector<std::string>> poems;
};

Sheet ParseSheet(const std::string& text) {
  Sheet sheet;
  std::istringstream in(text);
  int number = 0;
  for (std::string row; std::getline(in, row);) {
    if (row.empty()) continue;
    // Digit rows at the very top, before any header text, are not taken as numbers and fall into
    // the header. After that, each all-digit row starts a poem.
    if (AllDigits(row) && (number > 0 || !sheet.header.empty())) {
      number = std::stoi(row);
      EXPECT_FALSE(sheet.poems.contains(number)) << "number twice: " << number;
      // operator[] creates the entry, so a number followed by no lines still counts as a poem.
      sheet.poems[number];
    } else if (number == 0) {
      sheet.header += row + "\n";
    } else {
      sheet.poems[number].push_back(row);
    }
  }
  return sheet;
}

struct KeyPoem {
  std::string source, name, theme;
  std::vector<std::string> lines, credits;
};

// A row not starting with a tab holds four fields (number, source, name, theme) and starts a poem.
// A tab-led row holds three fields, the first empty, and adds a line and its credit. Blank and '#'
// rows are skipped. A malformed row fails an expectation and is skipped.
std::map<int, KeyPoem> ParseKey(const std::string& text) {
  std::map<int, KeyPoem> key;
  std::istringstream in(text);
  KeyPoem* current = nullptr;
  for (std::string row; std::getline(in, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(row);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (row[0] == '\t') {
      EXPECT_NE(current, nullptr) << row;
      EXPECT_EQ(f.size(), 3u) << row;
      if (!current || f.size() != 3) continue;
      current->lines.push_back(f[1]);
      current->credits.push_back(f[2]);
    } else {
      EXPECT_EQ(f.size(), 4u) << row;
      if (f.size() != 4) continue;
      // Pointing into the map is sound because std::map never moves its elements when later keys
      // are inserted.
      current = &key[std::stoi(f[0])];
      *current = {f[1], f[2], f[3], {}, {}};
    }
  }
  return key;
}

struct PanelCase {
  const char* label;
  int length;
  bool themes;
  // Cases that leave this unset are read with the first characters set aside.
  bool whole = false;
};

class PanelFilesTest : public ::testing::TestWithParam<PanelCase> {};

// What the reader gets and what is kept apart agree poem by poem; the
// sheet gives nothing of where a poem came from.
TEST_P(PanelFilesTest, SheetAndKeyAgreeAndTheSheetTellsNoSource) {
  const auto& c = GetParam();
  const VerseIndex& index = Fixture();
  const PanelOptions options{
      .count = 3, .lineLength = c.length, .seed = 4, .themes = c.themes, .whole = c.whole};
  const auto poems = MakePanel(index, options);
  ASSERT_TRUE(poems) << poems.error();
  const auto dir = std::filesystem::path(::testing::TempDir()) / (std::string("panel_") + c.label);
  // Clearing the directory first stops files from an earlier run from passing the checks.
  std::filesystem::remove_all(dir);
  const auto written = WritePanel(dir, *poems, options);
  ASSERT_TRUE(written) << written.error();

  const std::string sheetText = ReadAll(dir / "sheet.txt");
  const Sheet sheet = ParseSheet(sheetText);
  const auto key = ParseKey(ReadAll(dir / "key.txt"));
  // With themes there are six poems per count; otherwise three sources give count each. For
  // example, count 3 without themes gives 9 poems, numbered 1 to 9.
  const int expected = c.themes ? 6 * options.count : 3 * options.count;
  ASSERT_EQ(static_cast<int>(sheet.poems.size()), expected);
  ASSERT_EQ(static_cast<int>(key.size()), expected);
  EXPECT_EQ(sheet.poems.begin()->first, 1);
  EXPECT_EQ(sheet.poems.rbegin()->first, expected);

  // None of the key's source labels, nor these marks, may appear anywhere on the sheet.
  for (std::string_view word : {"real", "ours", "naive", "《", " · ", "[run"})
    EXPECT_EQ(sheetText.find(word), std::string::npos) << word;
  for (std::u32string_view theme : kPanelThemes)
    EXPECT_EQ(sheet.header.find(Utf8(theme)) != std::string::npos, c.themes) << Utf8(theme);
  // Read whole, the first characters count; else the reader leaves them aside.
  EXPECT_EQ(sheet.header.find("Ignore the first character") != std::string::npos, !c.whole);
  EXPECT_EQ(sheet.header.find("first characters included") != std::string::npos, c.whole);

  const RunFinder finder(index);
  std::map<std::string, int> bySource, byTheme;
  for (const auto& [number, poem] : key) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(sheet.poems.contains(number));
    EXPECT_EQ(sheet.poems.at(number), poem.lines);
    ASSERT_EQ(poem.lines.size(), 4u);
    ++bySource[poem.source];
    ++byTheme[poem.theme];
    std::vector<std::u32string> lines;
    for (const auto& l : poem.lines) {
      lines.push_back(FromUtf8Lenient(l));
      EXPECT_EQ(lines.back().size(), static_cast<std::size_t>(c.length)) << l;
      // lines.size() - 1 is the index of the line just added, so every line's credit is looked up
      // and must be absent from the sheet.
      EXPECT_EQ(sheetText.find(poem.credits[lines.size() - 1]), std::string::npos);
    }
    if (poem.source == "real") {
      // A real quatrain is a whole run poem of four lines.
      EXPECT_EQ(poem.name, "-");
      // PoemsHolding returns the run poems that contain these lines; at least one of them must be
      // exactly four lines long.
      const auto held = finder.PoemsHolding(c.length, lines);
      EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](std::uint32_t r) {
        return index.RunPoemAt(c.length, r).count == 4;
      }));
    } else {
      // The name stands at the lines' heads, and nowhere on the sheet alone.
      const std::u32string name = FromUtf8Lenient(poem.name);
      ASSERT_GE(name.size(), 2u);
      ASSERT_LE(name.size(), 4u);
      // Line i must begin with the name's i-th character. Because names run from two to four
      // characters, only that many leading lines are checked.
      for (std::size_t i = 0; i < name.size(); ++i) EXPECT_EQ(lines[i][0], name[i]);
      // The name may appear only split across line heads, never as a row by itself.
      EXPECT_EQ(sheetText.find("\n" + poem.name + "\n"), std::string::npos);
    }
  }
  if (c.themes) {
    EXPECT_EQ(bySource, (std::map<std::string, int>{{"ours", expected}}));
    for (std::u32string_view theme : kPanelThemes) EXPECT_EQ(byTheme[Utf8(theme)], options.count);
  } else {
    EXPECT_EQ(bySource,
              (std::map<std::string, int>{
                  {"naive", options.count}, {"ours", options.count}, {"real", options.count}}));
    EXPECT_EQ(byTheme, (std::map<std::string, int>{{"-", expected}}));
  }
}

// The last argument names each instance after its label, so failures read "seven", "themes_five"
// and so on.
INSTANTIATE_TEST_SUITE_P(Panel, PanelFilesTest,
                         ::testing::Values(PanelCase{"seven", 7, false},
                                           PanelCase{"five", 5, false},
                                           PanelCase{"themes_seven", 7, true},
                                           PanelCase{"themes_five", 5, true},
                                           PanelCase{"whole_seven", 7, false, true}),
                         [](const auto& p) { return std::string(p.param.label); });

// The same seed gives the same panel; another seed another order and poems.
TEST(Panel, SeededAndShuffled) {
  const VerseIndex& index = Fixture();
  const auto a = MakePanel(index, {.count = 3, .seed = 1});
  const auto b = MakePanel(index, {.count = 3, .seed = 1});
  const auto other = MakePanel(index, {.count = 3, .seed = 2});
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(KeyText(*a), KeyText(*b));
  EXPECT_NE(KeyText(*a), KeyText(*other));
  // Not one source after another: the sources take turns somewhere.
  int changes = 0;
  // Counts neighbouring poems whose sources differ. With nine poems, more than two changes rules
  // out three plain blocks of one source each.
  for (std::size_t i = 1; i < a->size(); ++i) changes += (*a)[i].source != (*a)[i - 1].source;
  EXPECT_GT(changes, 2);
}

// Asked for more real quatrains than the index holds, it says so.
TEST(Panel, FailsWhenTheIndexHoldsTooFewQuatrains) {
  const auto poems = MakePanel(Fixture(), {.count = 100000});
  ASSERT_FALSE(poems);
  // The message must carry the requested count, so a caller can see what was asked.
  EXPECT_NE(poems.error().find("fewer than 100000"), std::string::npos) << poems.error();
}

}  // namespace
}  // namespace cangtou::poemsvc
