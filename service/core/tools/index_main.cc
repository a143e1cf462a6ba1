// cangtou-index: builds the verse index from the corpus, and measures how
// every GB2312 character is answered.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "service/core/compose.h"
#include "service/core/index_builder.h"
#include "service/core/verse_index.h"

namespace {

using namespace cangtou::poemsvc;

int Usage(FILE* out) {
  std::fputs(
      "usage: cangtou-index build --corpus DIR --out FILE [--unihan DIR] [--version TEXT]\n"
      "       cangtou-index coverage FILE\n"
      "build     writes the verse index from the chinese-poetry package in DIR\n"
      "coverage  composes a poem for each of the 6,763 GB2312 characters for every\n"
      "          line length and placement and counts where its line came from\n",
      out);
  return out == stdout ? 0 : 2;
}

int Build(int argc, char** argv) {
  IndexSources src;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (i + 1 >= argc) return Usage(stderr);
    if (a == "--corpus") src.corpusDir = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--unihan") src.unihanDir = argv[++i];
    else if (a == "--version") src.corpusVersion = argv[++i];
    else return Usage(stderr);
  }
  if (src.corpusDir.empty() || out.empty()) return Usage(stderr);
  const auto t0 = std::chrono::steady_clock::now();
  IndexStats st;
  std::string error;
  if (!BuildVerseIndex(src, out, &st, &error)) {
    std::fprintf(stderr, "cangtou-index: %s\n", error.c_str());
    return 1;
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "verse index %s: %u files, %u poems (%u credited), %u five- and %u seven-character lines "
      "(%u and %u regulated), %u dropped outside GBK, %.1f MB, %.1f s\n",
      out.c_str(), st.files, st.poems, st.creditedPoems, st.lines5, st.lines7, st.regulated5,
      st.regulated7, st.droppedNotGbk, static_cast<double>(st.bytes) / 1e6, secs);
  return 0;
}

// GB2312's 6,763 characters in GBK: rows B0..F7, cells A1..FE, with the
// five empty cells at the end of row D7.
char32_t Gb2312ToUnicode(const VerseIndex& index, int row, int cell) {
  return index.ToUnicode(static_cast<std::uint16_t>(row << 8 | cell));
}

int Coverage(const char* path) {
  std::string error;
  auto index = VerseIndex::Open(path, &error);
  if (!index) {
    std::fprintf(stderr, "cangtou-index: %s\n", error.c_str());
    return 1;
  }
  static const char* kSources[] = {"verbatim", "variant", "trimmed", "adapted"};
  std::printf("%-6s %-7s %9s %9s %9s %9s %9s\n", "length", "place", kSources[0], kSources[1],
              kSources[2], kSources[3], "missing");
  const Placement places[] = {Placement::kHead, Placement::kTail, Placement::kMiddle};
  const char* placeNames[] = {"head", "tail", "middle"};
  for (int length : {5, 7}) {
    for (int p = 0; p < 3; ++p) {
      int counts[4] = {}, missing = 0;
      for (int row = 0xB0; row <= 0xF7; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
          if (row == 0xD7 && cell > 0xF9) continue;
          const char32_t c = Gb2312ToUnicode(*index, row, cell);
          PoemRequest req{.name = std::u32string(1, c), .lineLength = length,
                          .placement = places[p], .rhyme = RhymeScheme::kQuatrain,
                          .seed = 1};
          Poem poem = ComposePoem(*index, req);
          const PoemLine& line = poem.lines.front();
          if (c == 0 || line.highlight < 0) {
            ++missing;
          } else {
            ++counts[static_cast<int>(line.source)];
          }
        }
      }
      std::printf("%-6d %-7s %9d %9d %9d %9d %9d\n", length, placeNames[p], counts[0], counts[1],
                  counts[2], counts[3], missing);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  const std::string_view cmd = argv[1];
  if (cmd == "--help" || cmd == "-h") return Usage(stdout);
  if (cmd == "build") return Build(argc, argv);
  if (cmd == "coverage" && argc == 3) return Coverage(argv[2]);
  return Usage(stderr);
}
