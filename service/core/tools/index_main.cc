// cangtou-index: builds the verse index from the corpus, and measures how
// every GB2312 character is answered.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/core/compose.h"
#include "service/core/index_builder.h"
#include "service/core/tools/panel.h"
#include "service/core/tools/quality.h"
#include "service/core/utf8.h"
#include "service/core/verse_index.h"

namespace {

using namespace cangtou::poemsvc;

// Prints the usage text to the given stream and returns 0 when it went to stdout, as a reply to
// --help or -h, and 2 when it went to stderr, so that a malformed command line exits with status
// 2.
int Usage(FILE* out) {
  std::fputs(
      "usage: cangtou-index build --corpus DIR --out FILE [--unihan DIR] [--version TEXT]\n"
      "       cangtou-index coverage FILE\n"
      "       cangtou-index try FILE NAME [5|7] [head|tail|middle] [none|even|quatrain] [SEED] "
      "[theme=WORD]\n"
      "       cangtou-index quality FILE [--count N] [--names FILE] [--theme WORD] [--print FILE]\n"
      "       cangtou-index quality FILE --score FILE\n"
      "       cangtou-index panel FILE --out DIR [--count N] [--length 5|7] [--seed S] "
      "[--themes|--whole]\n"
      "build     writes the verse index from the chinese-poetry package in DIR\n"
      "coverage  composes a poem for each of the 6,763 GB2312 characters for every\n"
      "          line length and placement and counts where its line came from, then how\n"
      "          often the program's request keeps its rhyme; in-none counts the characters\n"
      "          in no indexed line at all, which no real line can hold\n"
      "try       composes one poem and prints it with its sources (for checking by eye)\n"
      "quality   composes the program's request for made-up common and rare names and\n"
      "          measures format, rhyme, tones across lines, coherence, characters outside\n"
      "          GB2312, repeats, echoes, adapted lines, variety and time; --score measures\n"
      "          poems an earlier --print wrote; also runs (lines standing one after the\n"
      "          other in one real poem) and a held-out coherence, for head, tail and middle\n"
      "panel     writes DIR/sheet.txt, N real quatrains, N of ours and N naive ones shuffled\n"
      "          and unlabelled for a blind reader, and DIR/key.txt; --themes: N of ours for\n"
      "          each of six themes; --whole: the reader reads the first characters too, told\n"
      "          that some poems are acrostics. Score the reader's file with "
      "tools/panel_score.py\n",
      out);
  return out == stdout ? 0 : 2;
}

int Build(int argc, char** argv) {
  IndexSources src;
  std::string out;
  // Every flag here takes a value, so the loop reads argv in pairs. An unknown flag, or a flag
  // that ends the line with no value after it, ends the command with the usage text.
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (i + 1 >= argc) return Usage(stderr);
    if (a == "--corpus")
      src.corpusDir = argv[++i];
    else if (a == "--out")
      out = argv[++i];
    else if (a == "--unihan")
      src.unihanDir = argv[++i];
    else if (a == "--version")
      src.corpusVersion = argv[++i];
    else
      return Usage(stderr);
  }
  // Only --corpus and --out are required. The Unihan directory and the version text go to
  // BuildVerseIndex empty when they are not given.
  if (src.corpusDir.empty() || out.empty()) return Usage(stderr);
  // The clock starts before the build, so the seconds printed afterwards cover the whole build,
  // including writing the file.
  const auto t0 = std::chrono::steady_clock::now();
  const auto built = BuildVerseIndex(src, out);
  if (!built) {
    std::fprintf(stderr, "cangtou-index: %s\n", built.error().c_str());
    return 1;
  }
  // A successful build returns its counts, and this summary prints them in pairs, five-character
  // then seven-character. The megabytes are st.bytes divided by 1e6, so 12,345,678 bytes prints as
  // 12.3 MB.
  const IndexStats& st = *built;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "verse index %s: %u files, %u poems (%u credited, %u with tone marks), %u five- and %u "
      "seven-character lines "
      "(%u and %u regulated; %u and %u from the shi), %u dropped outside GBK, %u holding a "
      "character's component, %u with a lost character; %u and %u whole poems for runs, %.1f MB, "
      "%.1f s\n",
      out.c_str(), st.files, st.poems, st.creditedPoems, st.markedPoems, st.lines5, st.lines7,
      st.regulated5, st.regulated7, st.shiLines5, st.shiLines7, st.droppedNotGbk,
      st.droppedComponents, st.droppedPlaceholders, st.runPoems5, st.runPoems7,
      static_cast<double>(st.bytes) / 1e6, secs);
  return 0;
}

// GB2312's 6,763 characters in GBK: rows B0..F7, cells A1..FE, with the
// five empty cells at the end of row D7.
char32_t Gb2312ToUnicode(const VerseIndex& index, int row, int cell) {
  // The row is the lead byte and the cell the trail byte of a GBK code. For example, row 0xB0 and
  // cell 0xA1 make 0xB0A1, which the index's own table turns into a Unicode character.
  return index.ToUnicode(static_cast<std::uint16_t>(row << 8 | cell));
}

int Coverage(const char* path) {
  auto index = VerseIndex::Open(path);
  if (!index) {
    std::fprintf(stderr, "cangtou-index: %s\n", index.error().c_str());
    return 1;
  }
  // Characters in no indexed line at all: no real line can ever hold them,
  // at any place, so they bound how few lines can be adapted.
  std::vector<bool> inSomeLine(0x10000, false);
  for (int length : {5, 7}) {
    for (std::uint32_t line = 0; line < index->lineCount(length); ++line) {
      std::uint16_t buf[7];
      for (std::uint16_t g : index->LineCodes(length, line, buf)) inSomeLine[g] = true;
    }
  }
  static const char* kSources[] = {"verbatim", "variant", "trimmed", "adapted"};
  std::printf("%-6s %-7s %9s %9s %9s %9s %9s %9s\n", "length", "place", kSources[0], kSources[1],
              kSources[2], kSources[3], "missing", "in-none");
  // The entries of places and placeNames line up by index, so p selects both the placement and its
  // label.
  const Placement places[] = {Placement::kHead, Placement::kTail, Placement::kMiddle};
  const char* placeNames[] = {"head", "tail", "middle"};
  for (int length : {5, 7}) {
    for (int p = 0; p < 3; ++p) {
      int counts[4] = {}, missing = 0, inNone = 0;
      // The rows run from B0 to F7, which is 72 rows of 94 cells, 6,768 codes in all. Skipping the
      // five empty cells brings the loop down to the 6,763 characters the usage text promises.
      for (int row = 0xB0; row <= 0xF7; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
          if (row == 0xD7 && cell > 0xF9) continue;
          const char32_t c = Gb2312ToUnicode(*index, row, cell);
          inNone += !inSomeLine[static_cast<std::uint16_t>(row << 8 | cell)];
          // A one-character name makes the poem's first line the only line that answers the
          // character, so each placement is measured by that line alone. The seed is fixed so that
          // runs can be compared.
          PoemRequest req{.name = std::u32string(1, c),
                          .lineLength = length,
                          .placement = places[p],
                          .rhyme = RhymeScheme::kQuatrain,
                          .seed = 1};
          Poem poem = ComposePoem(*index, req);
          const PoemLine& line = poem.lines.front();
          // A code the index maps to no character, or a first line with a negative highlight,
          // counts as missing. Every other line is counted under its source, and the enum's value
          // indexes counts in the same order as kSources.
          if (c == 0 || line.highlight < 0) {
            ++missing;
          } else {
            ++counts[static_cast<int>(line.source)];
          }
        }
      }
      std::printf("%-6d %-7s %9d %9d %9d %9d %9d %9d\n", length, placeNames[p], counts[0],
                  counts[1], counts[2], counts[3], missing, inNone);
    }
  }
  // The program's request on 20,000 three-character names drawn from the
  // 3,755 common characters: how often the rhyme scheme holds.
  std::uint64_t state = 7;
  // This is a fixed-seed generator, so every coverage run draws the same 20,000 names.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>(state >> 33);
  };
  int slots = 0, rhymed = 0, odd = 0, oblique = 0, nameLines = 0, verbatim = 0;
  for (int k = 0; k < 20000; ++k) {
    std::u32string name;
    while (name.size() < 3) {
      // Rows B0 to D7 are 40 rows, which gives 40 times 94 minus 5, or 3,755 characters. The
      // row-D7 skip rejects the empty cells, and the loop then draws again until the name has
      // three characters.
      const int row = 0xB0 + next() % 40, cell = 0xA1 + next() % 94;
      if (row == 0xD7 && cell > 0xF9) continue;
      name += Gb2312ToUnicode(*index, row, cell);
    }
    const Poem poem = ComposePoem(*index, {.name = name, .seed = static_cast<unsigned>(k)});
    // The poem reports its rhyme group only by name. This loop finds the class number whose name
    // matches, so that each line's final character can be compared with it.
    int cls = 0;
    for (int r = 1; r <= kRhymeClassCount; ++r)
      if (RhymeClassName(r) == poem.rhymeGroup) cls = r;
    for (std::size_t i = 0; i < poem.lines.size(); ++i) {
      const std::uint16_t end = index->FormsOf(poem.lines[i].text.back()).primary;
      if (i == 0 || i % 2 == 1) {
        ++slots;
        rhymed += index->RhymeOf(end) == cls && ToneFits(index->ToneOf(end), Tone::kLevel);
      } else {
        ++odd;
        oblique += ToneFits(index->ToneOf(end), Tone::kOblique);
      }
      // Only the first name.size() lines, three here, carry a name character, so only those lines
      // count toward the verbatim share.
      if (i < name.size()) {
        ++nameLines;
        verbatim += poem.lines[i].source == LineSource::kVerbatim;
      }
    }
  }
  std::printf(
      "7 characters, head, quatrain, 20000 three-character names: rhyming lines keep the rhyme "
      "%.1f %%, line 3 ends oblique %.1f %%, name lines verbatim %.1f %%\n",
      100.0 * rhymed / slots, 100.0 * oblique / odd, 100.0 * verbatim / nameLines);
  return 0;
}

int Try(int argc, char** argv) {
  auto index = VerseIndex::Open(argv[2]);
  if (!index) {
    std::fprintf(stderr, "cangtou-index: %s\n", index.error().c_str());
    return 1;
  }
  // argv[2] is the index and argv[3] the name. Every later word is matched in turn, and any word
  // that is not a keyword or a theme is parsed as the seed.
  PoemRequest req{.name = FromUtf8Lenient(argv[3])};
  bool lengthGiven = false;
  for (int i = 4; i < argc; ++i) {
    const std::string_view a = argv[i];
    // 5 or 7 is the length the first time; after it, a seed like any number.
    if ((a == "5" || a == "7") && !std::exchange(lengthGiven, true))
      req.lineLength = a[0] - '0';
    else if (a == "head")
      req.placement = Placement::kHead;
    else if (a == "tail")
      req.placement = Placement::kTail;
    else if (a == "middle")
      req.placement = Placement::kMiddle;
    else if (a == "none")
      req.rhyme = RhymeScheme::kNone;
    else if (a == "even")
      req.rhyme = RhymeScheme::kEven;
    else if (a == "quatrain")
      req.rhyme = RhymeScheme::kQuatrain;
    else if (a.starts_with("theme="))
      req.theme = FromUtf8Lenient(a.substr(6));
    else
      req.seed = std::stoull(std::string(a));
  }
  // These labels follow LineSource's order, as kSources does in the coverage report. The empty
  // first label leaves verbatim lines unmarked.
  static const char* kSources[] = {"", " [variant]", " [trimmed]", " [adapted]"};
  const Poem poem = ComposePoem(*index, req);
  std::printf("rhyme: %s\n", poem.rhymeGroup.c_str());
  for (const PoemLine& l : poem.lines)
    std::printf("%s  (%d) %s · %s《%s》%s%s\n", ToUtf8(l.text).c_str(), l.highlight,
                l.author.c_str(), l.dynasty.c_str(), l.title.c_str(),
                kSources[static_cast<int>(l.source)], l.run >= 0 ? " [run]" : "");
  return 0;
}

int Panel(int argc, char** argv) {
  PanelOptions options;
  std::string out;
  // --themes and --whole are bare switches. Every other flag needs a value, and a flag with
  // nothing after it prints the usage text.
  for (int i = 3; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--themes" || a == "--whole") {
      (a == "--themes" ? options.themes : options.whole) = true;
      continue;
    }
    if (i + 1 >= argc) return Usage(stderr);
    const std::string value = argv[++i];
    if (a == "--out")
      out = value;
    else if (a == "--count")
      options.count = std::atoi(value.c_str());
    else if (a == "--length")
      options.lineLength = std::atoi(value.c_str());
    else if (a == "--seed")
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else
      return Usage(stderr);
  }
  // Both options and the output directory are checked before the index is opened, so a bad command
  // line fails fast and exits with status 2 rather than 1.
  if (out.empty() || options.count < 1 || (options.lineLength != 5 && options.lineLength != 7))
    return Usage(stderr);
  auto index = VerseIndex::Open(argv[2]);
  if (!index) {
    std::fprintf(stderr, "cangtou-index: %s\n", index.error().c_str());
    return 1;
  }
  // The poems are made in full before anything is written. A failure in MakePanel therefore leaves
  // the output directory untouched by this command.
  const auto poems = MakePanel(*index, options);
  if (!poems) {
    std::fprintf(stderr, "cangtou-index: %s\n", poems.error().c_str());
    return 1;
  }
  if (auto written = WritePanel(out, *poems, options); !written) {
    std::fprintf(stderr, "cangtou-index: %s\n", written.error().c_str());
    return 1;
  }
  std::printf(
      "%zu poems: give %s/sheet.txt to a reader told nothing about them, keep %s/key.txt; then\n"
      "  python3 service/core/tools/panel_score.py %s/key.txt RATINGS\n",
      poems->size(), out.c_str(), out.c_str(), out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Each command checks its own argument count before it is dispatched. coverage needs exactly its
  // file, and try needs at least a file and a name, so anything else falls through to the usage
  // text and status 2.
  if (argc < 2) return Usage(stderr);
  const std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h") return Usage(stdout);
  if (cmd == "build") return Build(argc, argv);
  if (cmd == "coverage" && argc == 3) return Coverage(argv[2]);
  if (cmd == "try" && argc >= 4) return Try(argc, argv);
  if (cmd == "quality" && argc >= 3) return RunQuality(argc, argv);
  if (cmd == "panel" && argc >= 3) return Panel(argc, argv);
  return Usage(stderr);
}
